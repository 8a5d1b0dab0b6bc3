#pragma once
// Stand-ins for windows other parts of the program provide, under the real class names: each records
// its openings and closes itself at once when shown modally. Windows that exist already are used as
// they are, closed by a ModalCloser.
#include "core/FormRegistry.h"
#include "platform/ui/Form.h"

#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace vaktest {

class StandInForm : public vak::Form {
    Q_OBJECT
public:
    explicit StandInForm(QWidget* owner = nullptr, const QVariantMap& args = {});

    QVariantMap args;

    // "<class>:modal" or "<class>:modeless" per opening, in order, for every stand-in.
    static QStringList& openings();

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;
};

// Registers stand-in factories; unregisters them again when it goes.
class StandIns {
public:
    StandIns();
    ~StandIns();

    template <class F> StandIns& add() {
        const QString name = QString::fromLatin1(F::staticMetaObject.className());
        TFormRegistry::instance().Register(name,
                                           [](QWidget* owner, const QVariantMap& args) { return new F(owner, args); });
        m_names.append(name);
        return *this;
    }

private:
    QStringList m_names;
};

// Closes every modal window of the program's own that opens while it lives (a stand-in closes itself),
// recording it as "<class>:modal" among the openings.
class ModalCloser : public QObject {
public:
    ModalCloser();

private:
    QTimer m_timer;
};

} // namespace vaktest

// The stand-ins, named as the windows they stand in for.
class TMaintainaceForm : public vaktest::StandInForm {
    Q_OBJECT
public:
    using StandInForm::StandInForm;
};
class TQueryForm : public vaktest::StandInForm {
    Q_OBJECT
public:
    using StandInForm::StandInForm;
};
class TLookupBrowseForm : public vaktest::StandInForm {
    Q_OBJECT
public:
    using StandInForm::StandInForm;
};
class TUploadForm : public vaktest::StandInForm {
    Q_OBJECT
public:
    using StandInForm::StandInForm;
};
class TIndtastFormMD : public vaktest::StandInForm {
    Q_OBJECT
public:
    using StandInForm::StandInForm;
    int setupRuns = 0;
    Q_INVOKABLE void SetupEntry() { ++setupRuns; }
};
