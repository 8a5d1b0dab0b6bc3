// A copy of the program for the shutdown test, run by the test in a network and mount namespace of its
// own (unshare -rnm), where its name server never answers: /etc/resolv.conf is replaced by the given
// file, which names 127.0.0.1, and a socket of this process on 127.0.0.1:53 takes the queries and
// answers none. It starts and ends as the program does, with the background update check. Once the
// name server has been asked and the main window shows, it prints "ready"; a line "close" on its input
// closes the main window as the user does.
//   closing_copy <program folder> <resolv.conf>
// Exit code 0 when the program started and ended without a question; 1 otherwise, with the questions
// on the error output; 3 when the name server could not be put in place.
#include "core/AboutFormU.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "exchange/update/ProgramUpdateSetup.h"
#include "tests/support/ScriptedPrompts.h"

#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The namespace's loopback interface starts down.
bool loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0)
        ::close(fd);
    return up;
}

// A name server that takes queries and answers none; -1 when it cannot be had.
int silentNameServer(const char* resolvConf) {
    if (!loopbackUp() || ::mount(resolvConf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: closing_copy <program folder> <resolv.conf>\n");
        return 3;
    }
    const int nameServer = silentNameServer(argv[2]);
    if (nameServer < 0) {
        std::perror("closing_copy: the silent name server");
        return 3;
    }
    TVakApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vaktavlen"));
    InstallProgramUpdate();
    auto prompts = std::make_unique<vaktest::ScriptedPrompts>();
    if (!StartProgram(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Vaktavle3"))) {
        std::fprintf(stderr, "%s\n", prompts->lastText().toUtf8().constData());
        return EndProgram(1);
    }

    bool asked = false;
    bool shown = false;
    const auto tellWhenReady = [&] {
        if (asked && shown) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    };
    QSocketNotifier queries(nameServer, QSocketNotifier::Read);
    QObject::connect(&queries, &QSocketNotifier::activated, [&] {
        char query[512];
        while (::recv(nameServer, query, sizeof query, 0) > 0) {
        }
        if (!asked) {
            asked = true;
            tellWhenReady();
        }
    });
    QObject::connect(
        VakAboutForm, &TVakAboutForm::mainWindowDue, qApp,
        [&] {
            shown = true;
            tellWhenReady();
        },
        Qt::QueuedConnection);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0 || std::strstr(line, "close"))
            MainForm->close();
    });

    int result = app.exec();
    for (const QString& text : prompts->texts())
        std::fprintf(stderr, "asked: %s\n", text.toUtf8().constData());
    if (!prompts->asked.isEmpty())
        result = 1;
    prompts.reset();
    return EndProgram(result);
}
