// Files that come from outside, through their readers, under AddressSanitizer and
// UndefinedBehaviorSanitizer: the import reader's lines, fields and dates, the IBA work-table snapshot,
// the update description "Version.inf", the signed update manifest, the settings file, memory-table
// files and saved reports (".vrp"). Each gets the input that once overflowed and generated or damaged
// input besides. Refusing an input is fine; an overflow or a read out of bounds stops the test.
#include "core/ProgramVersion.h"
#include "core/VakError.h"
#include "entry/import/Import22Reader.h"
#include "exchange/update/UpdateDescription.h"
#include "platform/db/Checksum.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/MemTable.h"
#include "platform/db/MemTableFile.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportDocumentFile.h"
#include "platform/report/ReportError.h"
#include "platform/settings/IniFile.h"
#include "platform/util/UpdateManifest.h"
#include "platform/util/VersionOrder.h"
#include "surveys/iba/IbaWorkTable.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace {

// A deterministic generator: a fixed seed gives the same inputs in every run, so a failing case
// can be reproduced.
class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}

    // Takes the raw 32-bit output modulo n. n must be positive, and below(1) is always 0.
    int below(int n) { return int(m_engine() % unsigned(n)); }
    // Picks an element by random index; the list must not be empty.
    template <typename List> const auto& pick(const List& list) { return list.at(below(int(list.size()))); }

    // Draws a length from 0 to maxLength inclusive and each byte from alphabet, so maxLength 400
    // gives up to 400 bytes.
    QByteArray bytes(const QByteArray& alphabet, int maxLength) {
        QByteArray out;
        for (int n = below(maxLength + 1); n > 0; --n)
            out += alphabet.at(below(int(alphabet.size())));
        return out;
    }
    QString text(const QString& alphabet, int maxLength) {
        QString out;
        for (int n = below(maxLength + 1); n > 0; --n)
            out += alphabet.at(below(int(alphabet.size())));
        return out;
    }
    // A number as text: small, at the edge of 32 or 64 bits, or beyond.
    QString number() {
        // The limits of signed and unsigned 32- and 64-bit numbers and one past each, plus signs,
        // a leading space, an empty text and floating-point forms.
        static const QStringList edges = {QStringLiteral("0"),
                                          QStringLiteral("07"),
                                          QStringLiteral("99"),
                                          QStringLiteral("999999"),
                                          QStringLiteral("2147483647"),
                                          QStringLiteral("2147483648"),
                                          QStringLiteral("4294967295"),
                                          QStringLiteral("4294967296"),
                                          QStringLiteral("9223372036854775807"),
                                          QStringLiteral("9223372036854775808"),
                                          QStringLiteral("99999999999999999999999"),
                                          QStringLiteral("-1"),
                                          QStringLiteral("-2147483649"),
                                          QStringLiteral("+3"),
                                          QStringLiteral(" 3"),
                                          QStringLiteral(""),
                                          QStringLiteral("1e308"),
                                          QStringLiteral("-1e308"),
                                          QStringLiteral("nan"),
                                          QStringLiteral("inf")};
        // One call in three gives a plain number below 100000, the rest an edge value.
        return below(3) == 0 ? QString::number(below(100000)) : pick(edges);
    }
    // A version text of about four numbers.
    QString version() {
        QStringList parts;
        // One to six parts, so well-formed four-part versions mix with too short and too long
        // ones.
        for (int n = below(6) + 1; n > 0; --n)
            parts << number();
        return parts.join(QLatin1Char('.'));
    }
    qint64 largeNumber() {
        static const QList<qint64> edges = {0,
                                            1,
                                            -1,
                                            std::numeric_limits<qint32>::max(),
                                            qint64(std::numeric_limits<qint32>::max()) + 1,
                                            std::numeric_limits<qint32>::min(),
                                            qint64(1) << 62,
                                            std::numeric_limits<qint64>::max(),
                                            std::numeric_limits<qint64>::min()};
        // Half the time a small number below 1000, otherwise one of the 32- or 64-bit limits.
        return below(2) == 0 ? qint64(below(1000)) : pick(edges);
    }

private:
    std::mt19937 m_engine;
};

// Truncate, so a shorter input fully replaces the previous one at the same path.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---------------------------------------------------------------- the import reader

TEST(ReaderFuzz, ImportDatesThatOverflowAreNoDates) {
    // Digits beyond the year overflowed the number before its length was checked.
    EXPECT_FALSE(TImport22Reader::ReadDate(QStringLiteral("12-05-20240000000000"), QLatin1Char(';')).isValid());
    // A date is day-month-year with -, . or / between the parts. A two-digit year, an extra part,
    // an overlong part or a day beyond the month gives an invalid QDate.
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"12-05-2024", QDate(2024, 5, 12)},
        {"1.5.2024", QDate(2024, 5, 1)},
        {"01/12/1999", QDate(1999, 12, 1)},
        {"99999999999999999999-05-2024", QDate()},
        {"12-99999999999999999999-2024", QDate()},
        {"12-05-024", QDate()},
        {"12-05-2024-1", QDate()},
        {"31-02-2024", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TImport22Reader::ReadDate(QString::fromLatin1(c.text), QLatin1Char(';')), c.date) << c.text;

    // Any valid date read from random text must have a year from 0 to 9999.
    Random random(20250101);
    for (int i = 0; i < 20000; ++i) {
        const QString text = random.text(QStringLiteral("0123456789-./;x "), 30);
        const QDate date = TImport22Reader::ReadDate(text, QLatin1Char(';'));
        if (date.isValid()) {
            EXPECT_GE(date.year(), 0);
            EXPECT_LE(date.year(), 9999);
        }
    }
}

TEST(ReaderFuzz, ImportLinesAndFieldsStayInsideTheLine) {
    // Separators, quotes, line breaks and letters of the import markers, plus raw bytes. The
    // explicit length of 8 keeps the embedded zero byte.
    const QByteArray alphabet =
        QByteArray("0123456789;,.-/\"\r\n\t VK3SLUTFELTERabc") + QByteArray("\xEF\xBB\xBF\xF8\xC3\xA6\x00\x7F", 8);
    Random random(7);
    for (int i = 0; i < 3000; ++i) {
        QByteArray file = random.bytes(alphabet, 400);
        // One input in four gets a header line pair prepended, so some inputs resemble real import
        // files.
        if (random.below(4) == 0)
            file.prepend(";VK3\r\n;FELTER;DATO;LOKNR\r\n");
        const QStringList lines = TImport22Reader::LoadLines(file);
        for (const QString& line : lines) {
            // No empty line may come back from LoadLines.
            EXPECT_FALSE(line.isEmpty());
            for (const QChar separator : {QLatin1Char(';'), QLatin1Char(',')}) {
                QList<QPair<int, int>> spans;
                // Every field must come with a span whose start and length lie inside the line.
                // This is checked for both separators.
                const QStringList fields = TImport22Reader::SplitFields(line, separator, &spans);
                ASSERT_EQ(fields.size(), spans.size());
                for (const auto& [start, length] : spans) {
                    EXPECT_GE(start, 0);
                    EXPECT_GE(length, 0);
                    EXPECT_LE(start + length, line.size());
                }
                for (const QString& field : fields)
                    TImport22Reader::ReadDate(field.trimmed(), separator);
            }
        }
    }
}

// ---------------------------------------------------------------- the IBA work-table snapshot

QList<TIbaTripObservation> birds(int count) {
    // Two species observations, both with the given count.
    return {{QStringLiteral("01234"), QStringLiteral("Grågås"), count, QStringLiteral("R"), QStringLiteral("-"),
             QStringLiteral("-"), QStringLiteral("-")},
            {QStringLiteral("05678"), QStringLiteral("Sangsvane"), count, QStringLiteral("-"), QStringLiteral("-"),
             QStringLiteral("-"), QStringLiteral("-")}};
}

// A work table of two trips, as the count window saves it.
vak::MemTableImage workImage() {
    // A table with two trip columns, 11 and 12, holding the two species with counts 5 and 7.
    TIbaWorkTable work(nullptr);
    work.AddTripColumn(11, TIbaWorkTable::TripTitle(QStringLiteral("Sø"), QStringLiteral("AB")), TIbaColumnMode::Add,
                       birds(5));
    work.AddTripColumn(12, TIbaWorkTable::TripTitle(QStringLiteral("Eng"), QStringLiteral("CD")), TIbaColumnMode::Add,
                       birds(7));
    return work.SnapshotImage();
}

// Indexes of the two trip columns, found by their names 11 and 12.
QList<int> tripPositions(const vak::MemTableImage& image) {
    QList<int> positions;
    for (int i = 0; i < image.fields.size(); ++i)
        if (image.fields[i].column.name == QLatin1String("11") || image.fields[i].column.name == QLatin1String("12"))
            positions << i;
    return positions;
}

TEST(ReaderFuzz, WorkTableSnapshotWithHugeTripColumnsIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_1.bin"));
    vak::MemTableImage image = workImage();
    const QList<int> trips = tripPositions(image);
    ASSERT_EQ(trips.size(), 2);

    // Numbers beyond 32 bits overflowed the 64-bit sum of the trip columns.
    for (QVector<QVariant>& row : image.rows)
        for (const int trip : trips)
            row[trip] = qint64(1) << 62;
    vak::MemTableFile::save(path, image);
    TIbaWorkTable work(nullptr);
    bool refused = false;
    // Either loading the snapshot or adding a third trip may refuse the values; an EVakError from
    // either counts as refused.
    try {
        work.LoadSnapshot(path);
        work.AddTripColumn(13, QStringLiteral("Mose"), TIbaColumnMode::Add, birds(1));
    } catch (const EVakError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);

    // The largest 32-bit numbers load, and summing them with a further trip stays exact.
    for (QVector<QVariant>& row : image.rows)
        for (const int trip : trips)
            row[trip] = qint64(std::numeric_limits<qint32>::max());
    vak::MemTableFile::save(path, image);
    // The same work table is reused after the refusal, so this load must replace its contents.
    ASSERT_NO_THROW(work.LoadSnapshot(path));
    work.AddTripColumn(14, QStringLiteral("Mose"), TIbaColumnMode::Add, birds(1));
    vak::MemTable* table = work.table();
    table->first();
    // Two trips at 2147483647 plus the new trip's count of 1 give 2 * 2147483647 + 1 = 4294967295,
    // which needs more than 32 bits.
    EXPECT_EQ(table->fieldByName(QStringLiteral("Ialt"))->asLargeInt(),
              2 * qint64(std::numeric_limits<qint32>::max()) + 1);
}

// 150 random snapshots. About a third of the integer cells become null, small or edge numbers, and
// one snapshot in ten has a column retyped as string. Loading, adding a trip, totalling and
// printing must each either succeed or throw.
TEST(ReaderFuzz, WorkTableSnapshotsOfAnyNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_2.bin"));
    const vak::MemTableImage pattern = workImage();
    Random random(11);
    int loaded = 0;
    for (int i = 0; i < 150; ++i) {
        vak::MemTableImage image = pattern;
        for (QVector<QVariant>& row : image.rows)
            for (int f = 0; f < image.fields.size(); ++f)
                if (image.fields[f].column.type == vak::FieldType::Integer && random.below(3) == 0)
                    row[f] = random.below(8) == 0 ? QVariant() : QVariant(random.largeNumber());
        if (random.below(10) == 0)
            image.fields[random.below(int(image.fields.size()))].column.type = vak::FieldType::String;
        vak::MemTableFile::save(path, image);
        TIbaWorkTable work(nullptr);
        try {
            work.LoadSnapshot(path);
            ++loaded;
            work.AddTripColumn(20 + i, QStringLiteral("Ny"), TIbaColumnMode::Add, birds(random.below(50)));
            work.BuildSpeciesTotals(true);
            work.PrintCopy(nullptr);
        } catch (const std::exception&) {
            // Refused: fine.
        }
    }
    // More than ten snapshots must load, so the steps after loading really run.
    EXPECT_GT(loaded, 10);
}

// ---------------------------------------------------------------- Version.inf and version texts

TEST(ReaderFuzz, RequiredVersionBeyondThirtyTwoBitsIsMalformed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Version.Inf"));
    writeFile(path, "[EXEFILE]\nVERSION=3.1.3.71\n[DOWNLOAD]\nREQ_EXEFILE=999999.0.0.0\n");
    // Read with false, so the EXEFILE section supplies the offered version.
    const TUpdateDescription offer = TUpdateDescription::Read(vak::IniFile(path), false);
    // The text is kept as written even though 999999 does not fit the numeric form.
    EXPECT_EQ(offer.requiredVersion, QStringLiteral("999999.0.0.0"));
    // The number form overflowed; it is refused, and the parts compare.
    EXPECT_THROW(VersionToInt(offer.requiredVersion), std::invalid_argument);
    EXPECT_TRUE(offer.NeedsInstaller(QStringLiteral("3.1.3.07")));
    EXPECT_TRUE(offer.IsNewerThan(QStringLiteral("3.1.3.07")));
}

TEST(ReaderFuzz, VersionTextsOfAnyNumbers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Version.Inf"));
    Random random(3);
    for (int i = 0; i < 1000; ++i) {
        const QString own = random.version();
        const QString remote = random.version();
        const QString required = random.version();
        // Every tenth through the file, the others as the file would give them.
        const bool throughFile = i % 10 == 0;
        if (throughFile)
            writeFile(path, "[EXEFILE]\nVERSION=" + remote.toUtf8() + "\n[TESTEXEFILE]\nVERSION=" + own.toUtf8() +
                                "\n[DOWNLOAD]\nREQ_EXEFILE=" + required.toUtf8() + "\n");
        // Opened on every pass but used only when the file was just written.
        const vak::IniFile ini(path);
        // Both channels: false reads EXEFILE (remote), true reads TESTEXEFILE (own), and the
        // branch without the file copies that choice.
        for (const bool test : {false, true}) {
            TUpdateDescription offer;
            if (throughFile) {
                offer = TUpdateDescription::Read(ini, test);
            } else {
                offer.version = test ? own : remote;
                offer.requiredVersion = required;
            }
            TUpdateDescription::UsesTestChannel(own, test);
            // Each check runs on its own, so a malformed version that ends one check still lets
            // the next run.
            for (const auto& read : std::initializer_list<std::function<void()>>{
                     [&] { offer.IsNewerThan(own); }, [&] { offer.NeedsInstaller(own); },
                     [&] { TUpdateDescription::VersionDigits(offer.version); },
                     [&] { VersionToInt(offer.requiredVersion); }}) {
                try {
                    read();
                } catch (const std::invalid_argument&) {
                    // A malformed version: the check ends quietly.
                }
            }
        }
        // Results are ignored; these calls only have to run on any text without a sanitizer
        // report.
        PadVersionLastPart(own);
        VersionDigits(own);
        const std::optional<int> order = vak::CompareVersions(own, remote);
        const std::optional<int> reverse = vak::CompareVersions(remote, own);
        // The comparison must be symmetric: either neither direction has an order, or both do and
        // one is the negation of the other.
        ASSERT_EQ(order.has_value(), reverse.has_value()) << own.toStdString() << " " << remote.toStdString();
        if (order) {
            EXPECT_EQ(*order, -*reverse);
        }
    }
}

// ---------------------------------------------------------------- the update manifest

struct KeyFree {
    // Deleter so the unique_ptr frees the OpenSSL key.
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// Makes a fresh Ed25519 key at construction and signs manifests with it. publicKey returns the DER
// encoding in Base64, the form passed to UpdateManifest::Load.
class Publisher {
public:
    Publisher() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

    QString publicKey() const {
        unsigned char* der = nullptr;
        // i2d_PUBKEY allocates der and returns its length; the buffer is copied before it is
        // freed.
        const int size = i2d_PUBKEY(m_key.get(), &der);
        const QByteArray bytes(reinterpret_cast<const char*>(der), size);
        OPENSSL_free(der);
        return QString::fromLatin1(bytes.toBase64());
    }
    QByteArray sign(const QByteArray& data) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 signatures are 64 bytes, and size goes in as the buffer's capacity and comes
        // back as the length written. No digest is named because Ed25519 signs the whole message
        // in one call.
        size_t size = 64;
        QByteArray signature(64, '\0');
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature.left(qsizetype(size));
    }

private:
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
};

TEST(ReaderFuzz, ManifestsOfAnyText) {
    QTemporaryDir dir;
    const QString manifest = dir.filePath(vak::UpdateManifest::FileName);
    const QString signature = dir.filePath(vak::UpdateManifest::SignatureFileName);
    const QString download = dir.filePath(QStringLiteral("Vaktavle3.tmp"));
    const Publisher publisher;
    const QStringList roles = {QStringLiteral("program"), QStringLiteral("installer"), QStringLiteral("help"),
                               QStringLiteral("news")};
    const QStringList keys = {QStringLiteral("FILE"), QStringLiteral("VERSION"), QStringLiteral("SHA256"),
                              QStringLiteral("file"), QStringLiteral("=")};
    writeFile(download, "new program");
    // The real SHA-256 of the download in hex. Random entries use prefixes of it, so some carry a
    // matching digest.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash("new program", QCryptographicHash::Sha256).toHex());

    Random random(5);
    int valid = 0;
    for (int i = 0; i < 300; ++i) {
        QString text;
        // Up to four sections, each named by a role or, one time in five, by random text that may
        // hold brackets.
        for (int s = random.below(5); s > 0; --s) {
            text += QLatin1Char('[') +
                    (random.below(5) == 0 ? random.text(QStringLiteral("[]a; "), 8) : random.pick(roles)) +
                    QStringLiteral("]\n");
            for (int k = random.below(5); k > 0; --k) {
                const QString key = random.pick(keys);
                // A value is one of three kinds: a random version, a prefix of the real digest
                // from 0 to 69 characters, or text from file-name characters, a space, a tab and
                // =.
                const QString value = random.below(3) == 0   ? random.version()
                                      : random.below(2) == 0 ? digest.left(random.below(70))
                                                             : random.text(QStringLiteral("Vaktavle3.exe0f \t="), 20);
                text += key + QLatin1Char('=') + value +
                        (random.below(6) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
            }
        }
        // Up to three bytes from a small set are appended after the text.
        const QByteArray bytes = text.toUtf8() + random.bytes(QByteArray("\xff\xfe;#\n[", 6), 3);
        writeFile(manifest, bytes);
        // One signature in ten is random bytes and must fail verification. The rest sign exactly
        // the bytes written.
        writeFile(signature,
                  random.below(10) == 0 ? random.bytes(QByteArray("abc\x00", 4), 70) : publisher.sign(bytes));
        // One key in fifteen is random text instead of the publisher's key.
        const QString key = random.below(15) == 0 ? random.text(QStringLiteral("ABCD+/=x"), 60) : publisher.publicKey();
        const vak::UpdateManifest loaded = vak::UpdateManifest::Load(manifest, signature, key);
        if (loaded.isValid())
            ++valid;
        for (const QString& role : roles) {
            vak::UpdateManifest::Entry entry;
            if (loaded.entry(role, entry)) {
                // An accepted entry must hold a 32-byte digest, the length of SHA-256.
                EXPECT_EQ(entry.sha256.size(), 32);
                vak::UpdateManifest::IsNewer(entry.version, random.version());
            }
            // Called for every role whether or not an entry was found; only crashes and sanitizer
            // reports matter here.
            loaded.checkFile(role, QStringLiteral("Vaktavle3.exe"), download);
        }
        loaded.roleOfFile(roles, download);
    }
    // More than 180 of the 300 manifests must be valid, so the entry checks above run on many
    // accepted manifests.
    EXPECT_GT(valid, 180);
}

// ---------------------------------------------------------------- the settings file

TEST(ReaderFuzz, SettingsFilesOfAnyBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vaktavle3.ini"));
    // Brackets, =, comment marks, whitespace and a section name for the file's structure, then raw
    // bytes whose explicit length of 8 keeps the zero byte.
    const QByteArray alphabet =
        QByteArray("[]=;# \t\r\nSETUPDATABASE019a") + QByteArray("\xC3\xA6\xF8\xEF\xBB\xBF\xFF\x00", 8);
    Random random(13);
    for (int i = 0; i < 500; ++i) {
        writeFile(path, random.bytes(alphabet, 300));
        vak::IniFile ini(path);
        // Every section and key is read in each typed form and the results are ignored; an
        // IniFileError ends the case as refused.
        try {
            for (const QString& section : ini.ReadSections()) {
                for (const QString& key : ini.ReadSection(section)) {
                    ini.ReadString(section, key, QString());
                    ini.ReadInteger(section, key, -1);
                    ini.ReadBool(section, key, false);
                }
                ini.ReadSectionValues(section);
            }
            // Only every fifth file is also written to, and the value must read back as written.
            if (i % 5 != 0)
                continue;
            ini.WriteString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QStringLiteral("1"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QString()),
                      QStringLiteral("1"));
        } catch (const vak::IniFileError&) {
            // A file that cannot be read or written: refused.
        }
    }
}

// ---------------------------------------------------------------- memory-table files

vak::MemTableImage tableOfEveryKind() {
    // One field of each type, an index over S and I, and four posted rows. The index is made
    // current before the image is taken.
    vak::MemTable table;
    using vak::FieldType;
    table.addFieldDef(QStringLiteral("S"), FieldType::String, 20);
    table.addFieldDef(QStringLiteral("I"), FieldType::Integer);
    table.addFieldDef(QStringLiteral("L"), FieldType::LargeInt);
    table.addFieldDef(QStringLiteral("F"), FieldType::Float);
    table.addFieldDef(QStringLiteral("B"), FieldType::Boolean);
    table.addFieldDef(QStringLiteral("D"), FieldType::Date);
    table.addFieldDef(QStringLiteral("T"), FieldType::Time);
    table.addFieldDef(QStringLiteral("DT"), FieldType::DateTime);
    table.addFieldDef(QStringLiteral("M"), FieldType::Memo);
    table.addIndexDef(QStringLiteral("BYS"), QStringLiteral("S;I"));
    table.createTable();
    table.open();
    for (int i = 0; i < 4; ++i) {
        table.append();
        table.fieldByName(QStringLiteral("S"))->setValue(QStringLiteral("række %1").arg(i));
        table.fieldByName(QStringLiteral("I"))->setValue(i);
        table.fieldByName(QStringLiteral("L"))->setValue(qint64(1) << (20 + i));
        table.fieldByName(QStringLiteral("F"))->setValue(i / 3.0);
        table.fieldByName(QStringLiteral("B"))->setValue(i % 2 == 0);
        table.fieldByName(QStringLiteral("D"))->setValue(QDate(2024, 1 + i, 2));
        table.fieldByName(QStringLiteral("T"))->setValue(QTime(i, 30));
        table.fieldByName(QStringLiteral("DT"))->setValue(QDateTime(QDate(2024, 2, 3), QTime(4, i)));
        table.fieldByName(QStringLiteral("M"))->setValue(QStringLiteral("noter\n%1").arg(i));
        table.post();
    }
    table.setIndexName(QStringLiteral("BYS"));
    return table.image();
}

TEST(ReaderFuzz, DamagedMemoryTableFiles) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.bin"));
    const QString path = dir.filePath(QStringLiteral("damaged.bin"));
    vak::MemTableFile::save(good, tableOfEveryKind());
    const QByteArray original = readFile(good);
    // Only the body between the 12-byte header and the 8-byte trailer is damaged. The trailer is
    // rebuilt as END! followed by a 4-byte check value.
    constexpr int header = 12, trailer = 8;
    ASSERT_GT(original.size(), header + trailer);
    Random random(17);
    int loaded = 0;
    for (int i = 0; i < 600; ++i) {
        QByteArray data = original;
        QByteArray body = data.mid(header, data.size() - header - trailer);
        // One to four changes: a random byte, a byte set to 0xff, one to eight bytes removed, or
        // up to eight bytes inserted.
        for (int n = random.below(4) + 1; n > 0; --n) {
            const int at = random.below(int(body.size()));
            switch (random.below(4)) {
            case 0:
                body[at] = char(random.below(256));
                break;
            case 1:
                body[at] = char(0xff);
                break;
            case 2:
                body.remove(at, random.below(8) + 1);
                break;
            default:
                body.insert(at, random.bytes(QByteArray("\x00\x7f\xff\x01", 4), 8));
                break;
            }
        }
        // With the check value made right again the reader goes past it into the body.
        QByteArray check(4, '\0');
        // The CRC-16 of the damaged body, widened to 32 bits and stored big-endian.
        qToBigEndian(quint32(vak::crc16Iso3309(body.constData(), body.size())), check.data());
        data = original.left(header) + body + "END!" + check;
        // One file in ten is also cut at a random length, damage the check value does not cover.
        if (random.below(10) == 0)
            data.truncate(random.below(int(data.size())));
        writeFile(path, data);
        try {
            vak::MemTable table;
            table.loadImage(vak::MemTableFile::load(path));
            table.open();
            // Every field of every row is read as a string, so damaged values reach the field
            // conversions.
            for (table.first(); !table.eof(); table.next())
                for (vak::Field* field : table.fields())
                    field->asString();
            ++loaded;
        } catch (const std::exception&) {
            // Refused: fine.
        }
    }
    // At least one damaged file must still load, so reading the rows really runs.
    EXPECT_GT(loaded, 0);
}

// ---------------------------------------------------------------- saved reports (.vrp)

QByteArray savedReport(const QString& paperWidth, const QString& x, const QString& width, const QString& fontSize) {
    // One page with a text, a line and a fill item, plus an outline entry. %2 fills every x and
    // the outline y; %3 fills every width and the fill's height.
    return QStringLiteral("<VaktavleSavedReport version=\"1\" paperWidth=\"%1\" paperHeight=\"297\">"
                          "<Outline level=\"0\" page=\"0\" y=\"%2\">Afsnit</Outline>"
                          "<Page><Item kind=\"text\" x=\"%2\" y=\"10\" width=\"%3\" height=\"5\" fontSize=\"%4\">"
                          "Grågås ved søen</Item>"
                          "<Item kind=\"line\" x=\"0\" y=\"%2\" width=\"%3\" height=\"0\"/>"
                          "<Item kind=\"fill\" x=\"%2\" y=\"0\" width=\"%3\" height=\"%3\" color=\"#ff00ff00\"/>"
                          "</Page></VaktavleSavedReport>")
        .arg(paperWidth, x, width, fontSize)
        .toUtf8();
}

TEST(ReaderFuzz, SavedReportWithFontSizeOrWidthOutOfRangeIsClamped) {
    // Font sizes and widths beyond an int overflowed when painting turned them into whole numbers.
    const struct {
        const char* paperWidth;
        const char* width;
        const char* fontSize;
    } cases[] = {
        {"210", "1e308", "2147483647"},
        {"1e300", "-1e308", "-2147483648"},
        {"nan", "inf", "0"},
        {"-5", "nan", "99999"},
        {"210", "50", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontSize);
        // Every x is 1e309, above the largest double.
        const vak::ReportDocument document =
            vak::ReportDocumentFile::fromXml(savedReport(QString::fromLatin1(c.paperWidth), QStringLiteral("1e309"),
                                                         QString::fromLatin1(c.width), QString::fromLatin1(c.fontSize)),
                                             QStringLiteral("prøve.vrp"));
        ASSERT_EQ(document.pageCount(), 1);
        const vak::ReportItem& text = document.pages[0].items[0];
        // Whatever the input, the font size must end up from 1 to 1000, the text width within
        // 10000 in size and the paper width from 10 to 2000.
        EXPECT_GE(text.fontSize, 1);
        EXPECT_LE(text.fontSize, 1000);
        EXPECT_LE(qAbs(text.rect.width()), 10000.0);
        EXPECT_GE(document.paperWidth, 10.0);
        EXPECT_LE(document.paperWidth, 2000.0);
        // Painting the page with the clamped values must still produce an image.
        const QImage page = document.renderPage(0, 20);
        EXPECT_FALSE(page.isNull());
        // reportFont is also called directly with both extremes of int.
        vak::reportFont(std::numeric_limits<int>::max(), false, false);
        vak::reportFont(std::numeric_limits<int>::min(), true, true);
    }
}

// All four values are random numbers, and one text in four is cut short into incomplete XML. Each
// page is painted and the document searched, and only a ReportError may end a case.
TEST(ReaderFuzz, SavedReportsOfAnyNumbers) {
    Random random(19);
    for (int i = 0; i < 200; ++i) {
        QByteArray xml = savedReport(random.number(), random.number(), random.number(), random.number());
        if (random.below(4) == 0)
            xml.truncate(random.below(int(xml.size())));
        try {
            const vak::ReportDocument document = vak::ReportDocumentFile::fromXml(xml, QStringLiteral("x.vrp"));
            for (int page = 0; page < document.pageCount(); ++page)
                document.renderPage(page, 10);
            document.find(QStringLiteral("gås"));
        } catch (const vak::ReportError&) {
            // Refused: fine.
        }
    }
}

} // namespace

// A QGuiApplication is created before the tests run, since they make fonts and paint report pages
// into images.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
