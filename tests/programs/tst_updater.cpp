#include "gui/data_model/documents/CUpdaterConfig.h"
#include "programs/updater/base/ExitCode.h"
#include "programs/updater/trust/OfferStore.h"
#include "tests/support/KovTest.h"
#include "tests/support/NginxServer.h"
#include "tests/support/SampleSignature.h"
#include "tests/support/TestServer.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTcpServer>
#include <sys/resource.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    bool hasCrashed = false;
    QString output;
    QString errors;
};

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

Signature::Statement packageStatement()
{
    Signature::Statement statement = sampleStatement(Signature::Role::Package);
    statement.size = 15360;
    return statement;
}

/// A signature to be made; without a key it is missing.
struct Signed
{
    Signature::Statement statement;
    QString key = QStringLiteral("first");
};

/// What goes wrong with the signatures of catalogue and package.
using Alteration = void (*)(Signed &catalogue, Signed &package);

} // namespace

Q_DECLARE_METATYPE(ExitCode)
Q_DECLARE_METATYPE(Alteration)

/// The real program against real servers.
class tst_Updater : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void initTestCase()
    {
        qRegisterMetaType<QProcess::ExitStatus>();
        const QByteArray good = catalogue("Setup-3.1.5.31502.run");
        writeFile(s("good.xml"), good);
        for (const char *package : {"Setup-3.1.5.31502.run", "p.run"})
            QVERIFY(signSample(m_root.filePath(s(package)), packageStatement()));
        writeFile(s("wrong.xml"), "<Updates>\n</Updates>");
        writeFile(s("packed.xml"), qCompress(QByteArray(100000000, ' ')).mid(4));
        QFile huge(m_root.filePath(s("huge.xml")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(Q_INT64_C(1) << 30));

        const QString certificate = m_private.filePath(s("server.pem"));
        const QString key = m_private.filePath(s("server.key"));
        QProcess openssl;
        openssl.start(
            s("openssl"),
            s("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Test "
              "-addext subjectAltName=IP:127.0.0.1 -keyout %1 -out %2")
                .arg(key, certificate)
                .split(QLatin1Char(' ')));
        QVERIFY2(openssl.waitForFinished() && openssl.exitCode() == 0,
                 openssl.readAllStandardError().constData());
        const QString secureBlock
            = s("ssl_certificate %1;\nssl_certificate_key %2;\n"
                "location = /to-clear { return 302 http://127.0.0.1/; }\n"
                "location /anonymous { if ($http_authorization) { return 409; } rewrite "
                "^/anonymous(.*)$ $1 last; }\n");
        QVERIFY2(m_secureServer.start(m_root.path(), secureBlock.arg(certificate, key), s("ssl")),
                 qPrintable(m_secureServer.errorString()));
        const QString block
            = s("location = /streamed { alias %1/huge.xml; ssi on; ssi_types *; }\n"
                "location ~ ^/packed(.*)$ { alias %1/packed.xml$1; add_header Content-Encoding deflate; }\n"
                "location ~ ^/moved(.*)$ { return 301 good.xml$1; }\n"
                "location = /loop { return 302 /loop; }\n"
                "location = /to-file { return 302 file:///etc/passwd; }\n"
                "location = /to-user { return 302 http://user:secret@127.0.0.1/; }\n"
                "location ~ ^/to-secure(.*)$ { return 307 %2$1; }\n"
                "location = /to-clear-by-secure { return 302 %3; }\n"
                "location = /empty { return 204; }\nlocation = /failing { return 500; }\n"
                "location /locked { if ($http_authorization != \"Basic dXNlcjpzZWNyZXQ=\") { return 401; }\n"
                "                   rewrite ^/locked(.*)$ $1 last; }\n"
                "location = /asks { return 407; }\nlocation = /gateway { return 503; }\n");
        QVERIFY2(m_server.start(m_root.path(),
                                block.arg(m_root.path(), m_secureServer.url(s("anonymous/good.xml")),
                                          m_secureServer.url(s("to-clear")))),
                 qPrintable(m_server.errorString()));
        writeFile(s("clear.xml"), catalogue(m_server.url(s("p.run")).toUtf8()));
        writeFile(s("elsewhere.xml"), catalogue(m_secureServer.url(s("anonymous/p.run")).toUtf8()));
    }

    void scenario_data()
    {
        QTest::addColumn<QString>("path"); // "https:" for the secure server, "%1" for the port
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<ExitCode>("exitCode");
        QTest::addColumn<QString>("says"); // on standard error
        const QStringList trusting{s("--ca-file"), m_private.filePath(s("server.pem"))};
        const auto row = [](const char *path, const QStringList &more, ExitCode exitCode, const char *says) {
            QTest::addRow("%s %s", path, qPrintable(more.join(QLatin1Char(' '))))
                << s(path) << more << exitCode << s(says);
        };
        row("good.xml", {}, ExitCode::UpdateFound, "");
        row("good.xml", {s("--current-version"), s("3.1.5-31502")}, ExitCode::NoUpdate, "");
        row("good.xml", {s("--product"), s("Another")}, ExitCode::CatalogueNotTrusted,
            "for another product\n");
        row("good.xml", {s("--config"), m_root.path()}, ExitCode::ConfigurationError, "it cannot be opened");
        row("moved", {}, ExitCode::UpdateFound, "");
        row("loop", {}, ExitCode::RedirectRefused, "more than 5 redirects");
        row("to-file", {}, ExitCode::RedirectRefused, "it is no http or https address");
        row("to-user", {}, ExitCode::RedirectRefused, "it holds user information");
        row("to-secure", trusting, ExitCode::UpdateFound, "");
        row("to-secure", {}, ExitCode::TlsError, "certificate");
        row("to-clear-by-secure", trusting, ExitCode::RedirectRefused, "it leaves https for http");
        row("https:to-clear", trusting, ExitCode::RedirectRefused, "it leaves https for http");
        row("https:good.xml", trusting, ExitCode::UpdateFound, "");
        row("https:good.xml", {}, ExitCode::TlsError, "certificate");
        row("https:good.xml", {s("--ca-file"), s("/nowhere.pem")}, ExitCode::TlsError, "");
        row("https://localhost:%1/good.xml", trusting, ExitCode::TlsError, "certificate");
        row("https:clear.xml", trusting, ExitCode::BadCatalogue,
            "FilePath is refused: it leaves https for http");
        row("clear.xml", {}, ExitCode::UpdateFound, "");
        row("missing.xml", {}, ExitCode::HttpError, "the server answers with status 404");
        row("failing", {}, ExitCode::HttpError, "the server answers with status 500");
        row("empty", {}, ExitCode::HttpError, "the server answers with status 204");
        row("gateway", {}, ExitCode::HttpError, "the server answers with status 503");
        row("wrong.xml", {}, ExitCode::BadCatalogue,
            "Error in class 'CUpdates': wrong root element with tag name 'Updates'\n");
        row("packed", {}, ExitCode::BadCatalogue, "not UTF-8");
        row("huge.xml", {}, ExitCode::TooLarge, "larger than allowed");
        row("streamed", {}, ExitCode::TooLarge, "larger than allowed");
        row("ftp://127.0.0.1/", {}, ExitCode::UsageError, "it is no http or https address");
        row("http://nowhere.invalid/", {}, ExitCode::NoConnection, "cannot be fetched");
    }

    void scenario()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, more);
        QFETCH(ExitCode, exitCode);
        QFETCH(QString, says);
        QString url = m_server.url(path);
        if (path.startsWith(s("https:")))
            url = m_secureServer.url(path.mid(6));
        if (path.contains(s("://")))
            url = path.contains(s("%1")) ? path.arg(m_secureServer.port()) : path;

        const Outcome outcome = check(url, more);
        QVERIFY(!outcome.hasCrashed);
        QVERIFY2(outcome.exitCode == int(exitCode), qPrintable(outcome.errors));
        QVERIFY2(outcome.errors.contains(says), qPrintable(outcome.errors));
        const bool isError = exitCode != ExitCode::UpdateFound && exitCode != ExitCode::NoUpdate;
        QCOMPARE(outcome.errors.count(QLatin1Char('\n')), isError ? 1 : 0);
        if (exitCode != ExitCode::UpdateFound) {
            QCOMPARE(outcome.output, QString());
            return;
        }
        QVERIFY2(outcome.output.startsWith(s("FILE_PATH: http")), qPrintable(outcome.output));
        QVERIFY2(outcome.output.endsWith(s(".run\nUUID: -3.1.5-31502\nFILE_SIZE: 15 K\nCHECKSUM: \n"
                                           "[BEGIN_UPDATE_DESCRIPTION]\nNeu: \xc3\xbc\nand more\n"
                                           "[END_UPDATE_DESCRIPTION]\n")),
                 qPrintable(outcome.output));
        // Children that ended so far; a document that was held whole would show.
        rusage usage{};
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
        QVERIFY2(usage.ru_maxrss < 400 * 1024, "more than 400 MiB of memory");
    }

    void brokenServer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<ExitCode>("exitCode");
        QTest::newRow("closes at once") << QByteArray() << ExitCode::NoConnection;
        QTest::newRow("closes in the middle")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<Tessarine")
            << ExitCode::NoConnection;
        QTest::newRow("speaks something else")
            << QByteArray("220 mail.example ESMTP\r\n") << ExitCode::HttpError;
        QTest::newRow("sends headers without end")
            << "HTTP/1.1 200 OK\r\n" + QByteArray("X-A: 0123456789\r\n").repeated(500000)
            << ExitCode::TooLarge;
        QTest::newRow("redirects to a new line")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://h\\evil\r\nContent-Length: 0\r\n\r\n")
            << ExitCode::RedirectRefused;
    }

    void brokenServer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(ExitCode, exitCode);
        const TestServer server(answer, TestServer::End::Close);
        const Outcome outcome = check(server.url("/c.xml"));
        QVERIFY2(outcome.exitCode == int(exitCode), qPrintable(outcome.errors));
        QCOMPARE(outcome.output, QString());
        QCOMPARE(outcome.errors.count(QLatin1Char('\n')), 1);
    }

    void serverThatComesBack()
    {
        const QString url = m_server.url(s("good.xml"));
        m_server.stop();
        QCOMPARE(check(url).exitCode, int(ExitCode::NoConnection));
        QVERIFY2(m_server.restart(), qPrintable(m_server.errorString()));
        QCOMPARE(check(url).exitCode, int(ExitCode::UpdateFound));
    }

    void proxy()
    {
        const auto by = [](quint16 port) {
            return QStringList{s("--proxy-server"),   s("127.0.0.1"),         s("--proxy-port"),
                               QString::number(port), s("--proxy-try-count"), s("3")};
        };
        // Asked as a proxy, nginx serves the path of any host.
        QCOMPARE(check(s("http://nowhere.invalid/good.xml"), by(m_server.port())).exitCode,
                 int(ExitCode::UpdateFound));
        QCOMPARE(check(s("http://nowhere.invalid/asks"), by(m_server.port())).exitCode,
                 int(ExitCode::ProxyError));
        QCOMPARE(check(s("http://nowhere.invalid/gateway"), by(m_server.port())).exitCode,
                 int(ExitCode::NoConnection));

        const TestServer broken(QByteArray(), TestServer::End::Close);
        QCOMPARE(check(m_server.url(s("good.xml")), by(broken.serverPort())).exitCode,
                 int(ExitCode::NoConnection));
        QCOMPARE(broken.connections, 3);

        m_environment.insert(s("http_proxy"), s("http://127.0.0.1:%1").arg(m_server.port()));
        QCOMPARE(check(s("http://nowhere.invalid/good.xml")).exitCode, int(ExitCode::NoConnection));
        m_environment.remove(s("http_proxy"));
    }

    void configuration()
    {
        const QString url = m_server.url(s("good.xml"));
        const auto installed = [](const QByteArray &enabled, const QByteArray &build) {
            return "<TessarineUpdates><Product><ProductName>Tessarine Console</ProductName><UpdateEnabled>"
                   + enabled
                   + "</UpdateEnabled><Version><Major>3</Major><Minor>1</Minor><SubMinor>5</"
                     "SubMinor><SubSubMinor>"
                   + build
                   + "</SubSubMinor><StringRepresentation>3.1.5</StringRepresentation></Version></Product></"
                     "TessarineUpdates>";
        };
        const auto checkWith = [this](const QString &file) {
            return run({s("--started-by-gui"), s("--update"), s("check"), s("--config"), file});
        };
        QCOMPARE(checkWith(writeConfiguration(url)).exitCode, int(ExitCode::UpdateFound));
        QCOMPARE(checkWith(writeConfiguration(url, installed("true", "31501"))).exitCode,
                 int(ExitCode::UpdateFound));
        const Outcome current = checkWith(writeConfiguration(url, installed("true", "31502")));
        QCOMPARE(current.exitCode, int(ExitCode::NoUpdate));
        QCOMPARE(current.output, s("There is no update for Tessarine Console 3.1.5-31502.\n"));
        QCOMPARE(checkWith(writeConfiguration(url, installed("false", "31501"))).exitCode,
                 int(ExitCode::NoUpdate));
        QCOMPARE(checkWith(writeConfiguration(url, "<UpdateUrl>x</UpdateUrl>")).exitCode,
                 int(ExitCode::ConfigurationError));
        QCOMPARE(run({s("--update"), s("check")}).exitCode, int(ExitCode::ConfigurationError));
    }

    void passwordsStayWhereTheyBelong()
    {
        const QString secret = s("http://user:secret@127.0.0.1:%1/%2");
        const auto checkWith = [&](const char *path) {
            return run({s("--update"), s("check"), s("--config"),
                        writeConfiguration(secret.arg(m_server.port()).arg(s(path))), s("--ca-file"),
                        m_private.filePath(s("server.pem"))});
        };
        const Outcome open = checkWith("locked/good.xml");
        QVERIFY2(open.errors.contains(s("warning: ")) && !open.errors.contains(s("secret")),
                 qPrintable(open.errors));
        QVERIFY(QFile::setPermissions(m_private.filePath(s("updater.xml")),
                                      QFile::ReadOwner | QFile::WriteOwner));
        const Outcome found = checkWith("locked/good.xml");
        QCOMPARE(found.errors, QString());
        QCOMPARE(found.exitCode, int(ExitCode::UpdateFound));
        QVERIFY2(!found.output.contains(s("secret")), qPrintable(found.output));
        QCOMPARE(checkWith("to-secure").exitCode, int(ExitCode::UpdateFound));
        QCOMPARE(checkWith("elsewhere.xml").exitCode, int(ExitCode::UpdateFound));
        const Outcome missing = checkWith("missing.xml?token=secret");
        QCOMPARE(missing.exitCode, int(ExitCode::HttpError));
        QVERIFY2(!missing.errors.contains(s("secret")), qPrintable(missing.errors));
        const Outcome shown = check(secret.arg(m_server.port()).arg(s("good.xml")));
        QCOMPARE(shown.exitCode, int(ExitCode::UsageError));
        QVERIFY2(!shown.errors.contains(s("secret")), qPrintable(shown.errors));
    }

    void reportThatCannotBeWritten()
    {
        const QStringList arguments{s("--update"), s("check"), s("--url"), m_server.url(s("good.xml"))};
        QCOMPARE(run(arguments, s("/dev/full")).exitCode, int(ExitCode::OutputError));
        // A pipe whose reader is gone.
        const QString script = s("mkfifo %1; true <%1 & exec 4>%1; wait; exec \"$0\" --help >&4");
        QCOMPARE(QProcess::execute(s("sh"),
                                   {s("-c"), script.arg(m_private.filePath(s("pipe"))), s(UPDATER_PROGRAM)}),
                 int(ExitCode::OutputError));
    }

    void interruptEndsTheTransfer()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString url = s("http://127.0.0.1:%1/").arg(silent.serverPort());
        QCOMPARE(check(url, {s("--timeout"), s("1")}).exitCode, int(ExitCode::NoConnection));
        while (silent.hasPendingConnections())
            delete silent.nextPendingConnection();

        QProcess process;
        QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        process.start(QStringLiteral(UPDATER_PROGRAM), {s("--update"), s("check"), s("--url"), url});
        QVERIFY(silent.waitForNewConnection(30000));
        process.terminate();
        QVERIFY(finished.wait(10000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }

    void signature_data()
    {
        QTest::addColumn<Alteration>("alter");
        QTest::addColumn<ExitCode>("exitCode");
        QTest::addColumn<QString>("says");
        const auto row = [](const char *name, Alteration alter, ExitCode code, const char *says) {
            QTest::newRow(name) << alter << code << s(says);
        };
        const ExitCode untrusted = ExitCode::CatalogueNotTrusted;
        const ExitCode outdated = ExitCode::CatalogueOutdated;
        row(
            "second key", [](Signed &c, Signed &p) { c.key = p.key = s("second"); }, ExitCode::UpdateFound,
            "");
        row(
            "none", [](Signed &c, Signed &) { c.key.clear(); }, untrusted,
            "s.xml is not trusted: it has no signature");
        row(
            "unknown key", [](Signed &c, Signed &) { c.key = s("unknown"); }, untrusted, "does not know");
        row(
            "expired",
            [](Signed &c, Signed &) {
                c.statement.expires = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
            },
            outdated, "s.xml is out of date: its signature expired at 2026-01-01T00:00:00Z");
        row(
            "a package's", [](Signed &c, Signed &p) { c = p; }, untrusted, "for a file of another kind");
        row(
            "another line", [](Signed &c, Signed &) { c.statement.line = s("console-beta/v3"); }, untrusted,
            "it is of the line \"console-beta/v3\", not of \"console/v3\"");
        row(
            "package: none", [](Signed &, Signed &p) { p.key.clear(); }, untrusted,
            "s.run is not trusted: it has no signature");
        row(
            "package: a catalogue's", [](Signed &c, Signed &p) { p = c; }, untrusted,
            "for a file of another kind");
        row(
            "package: unknown key", [](Signed &, Signed &p) { p.key = s("unknown"); }, untrusted,
            "does not know");
        row(
            "package: another product", [](Signed &, Signed &p) { p.statement.product = s("Another"); },
            untrusted, "for another product");
        row(
            "package: an older version",
            [](Signed &, Signed &p) {
                p.statement.version = {3, 1, 4, 31301};
            },
            untrusted, "for another version");
        row(
            "package: another size", [](Signed &, Signed &p) { --p.statement.size; }, untrusted,
            "for a file of another size");
        row(
            "package: expired",
            [](Signed &, Signed &p) {
                p.statement.expires = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
            },
            outdated, "s.run is out of date");
    }

    void signature()
    {
        QFETCH(Alteration, alter);
        QFETCH(ExitCode, exitCode);
        QFETCH(QString, says);
        writeFile(s("s.xml"), catalogue("s.run"));
        Signed ofCatalogue{sampleStatement(Signature::Role::Catalogue)};
        Signed ofPackage{packageStatement()};
        alter(ofCatalogue, ofPackage);
        for (const auto &[name, made] :
             {std::pair(s("s.xml"), ofCatalogue), std::pair(s("s.run"), ofPackage)}) {
            QFile::remove(m_root.filePath(name + s(".sig")));
            QVERIFY(made.key.isEmpty() || signSample(m_root.filePath(name), made.statement, made.key));
        }
        const Outcome outcome = check(m_server.url(s("s.xml")));
        QVERIFY2(outcome.exitCode == int(exitCode), qPrintable(outcome.errors));
        QVERIFY2(outcome.errors.contains(says), qPrintable(outcome.errors));
        QCOMPARE(outcome.output.isEmpty(), exitCode != ExitCode::UpdateFound);
        QCOMPARE(outcome.errors.count(QLatin1Char('\n')), says.isEmpty() ? 0 : 1);
    }

    void replay()
    {
        const auto checkWith = [this](quint64 counter, const QStringList &more = {}) {
            Signature::Statement statement = sampleStatement(Signature::Role::Catalogue);
            statement.counter = counter;
            signSample(m_root.filePath(s("s.xml")), statement);
            return check(m_server.url(s("s.xml")), more);
        };
        writeFile(s("s.xml"), catalogue("p.run"));
        m_environment.insert(s("XDG_DATA_HOME"), m_private.filePath(s("fresh")));
        QCOMPARE(checkWith(7).exitCode, int(ExitCode::UpdateFound));
        const Outcome replayed = checkWith(6);
        QCOMPARE(replayed.exitCode, int(ExitCode::CatalogueOutdated));
        QVERIFY2(replayed.errors.endsWith(s("it is older than one seen before\n")),
                 qPrintable(replayed.errors));
        QCOMPARE(checkWith(7).exitCode, int(ExitCode::UpdateFound));

        const OfferStore store(m_private.filePath(s("fresh/tessarine/updater")));
        const Signature::PublicKey key = Signature::builtInKeys().value(0);
        Signature::Statement offered;
        QCOMPARE(Signature::read(store.packageSignature(s("Tessarine Console"), s("p.run")), {key}, &offered),
                 QString());
        QCOMPARE(offered.version, packageStatement().version);

        m_environment.insert(s("XDG_DATA_HOME"), s("/dev/null"));
        const Outcome forgetful = checkWith(8, {s("--current-version"), s("9.0.0.0")});
        QCOMPARE(forgetful.exitCode, int(ExitCode::InternalError));
        QVERIFY2(forgetful.errors.contains(s("cannot be remembered")), qPrintable(forgetful.errors));
        QCOMPARE(forgetful.output, QString());
        m_environment.remove(s("XDG_DATA_HOME"));
    }

    /// Catalogue and signature, fetched while the publisher replaced them, do not belong together.
    void fetchedAcrossAnUpload()
    {
        writeFile(s("s.xml"), catalogue("p.run"));
        const auto content = [this](const char *name) {
            QFile file(m_root.filePath(s(name)));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray document = content("s.xml");
        const QByteArray signature = content("s.xml.sig");
        const QByteArray packageSignature = content("p.run.sig");
        for (const int oldDocuments : {1, 2}) {
            int documents = 0;
            const TestServer server([&](const TestServer::Request &request) {
                if (request.head.startsWith("GET /p.run.sig "))
                    return TestServer::page("200 OK", {}, packageSignature);
                if (request.head.startsWith("GET /s.xml.sig "))
                    return TestServer::page("200 OK", {}, signature);
                return TestServer::page("200 OK", {}, documents++ < oldDocuments ? document + ' ' : document);
            });
            QCOMPARE(check(server.url("/s.xml")).exitCode,
                     int(oldDocuments == 1 ? ExitCode::UpdateFound : ExitCode::CatalogueNotTrusted));
            QCOMPARE(documents, 2);
        }
    }

    void helpAndVersion()
    {
        const QString help = run({s("--help")}).output;
        for (const char *command : {"run", "confirm", "rollback", "pack", "sign", "generate-key"}) {
            QVERIFY2(help.contains(s("\n  updater ") + s(command) + s(" ")), command);
            const Outcome own = run({s(command), s("--help")});
            QCOMPARE(own.exitCode, 0);
            QVERIFY2(own.output.startsWith(s("Usage: updater ") + s(command) + s(" ")), command);
        }
        const QString version = run({s("--version")}).output;
        for (const Signature::PublicKey &key : Signature::builtInKeys())
            QVERIFY(version.contains(s("\ntrusts the key ") + Signature::fingerprint(key) + s("\n")));
    }

    void publishing()
    {
        const QString key = m_private.filePath(s("own.key"));
        const Outcome made = run({s("generate-key"), key});
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(QFile::permissions(key) & 0x0077, QFile::Permissions());
        QCOMPARE(run({s("generate-key"), key}).exitCode, int(ExitCode::OutputError));

        const QString folder = m_private.filePath(s("folder"));
        const QString file = m_private.filePath(s("own.run"));
        QVERIFY(QDir().mkpath(folder) && QFile::copy(key, folder + s("/file")));
        QCOMPARE(run({s("pack"), folder, s("--product"), s("Ü"), s("--version"), s("1.2.3.4"), s("--output"),
                      file})
                     .errors,
                 QString());
        const auto sign = [&](const QStringList &more) {
            return run(QStringList{s("sign"), file, s("--key"), key, s("--role"), s("package")} + more);
        };
        const QStringList product{s("--product"), s("Ü")};
        const QStringList version{s("--version"), s("1.2.3.4")};
        const QStringList expires{s("--expires"), s("2999-01-01T00:00:00Z")};
        const QStringList good = product + version + expires;
        const QVector<QStringList> refused{
            product, product + expires,
            product + version + QStringList{s("--expires"), s("2020-01-01T00:00:00Z")},
            good + QStringList{s("--output"), key}, good + QStringList{s("--counter"), s("-1")},
            good + QStringList{s("--line"), s("console/v3")},
            // Not what the package says of itself.
            product + QStringList{s("--version"), s("1.2.3.5")} + expires,
            QStringList{s("--product"), s("U")} + version + expires};
        for (const QStringList &bad : refused)
            QCOMPARE(sign(bad).exitCode, int(ExitCode::UsageError));
        const QString list = m_root.filePath(s("good.xml"));
        const QStringList asCatalogue{
            s("sign"),      list,        s("--key"),      key,           s("--role"),
            s("catalogue"), s("--line"), s("console/v3"), s("--output"), m_private.filePath(s("list.sig"))};
        QCOMPARE(run(asCatalogue + good.mid(4) + QStringList{s("--product"), s("Tessarine Console")}).errors,
                 QString());
        QVERIFY(run(asCatalogue + good.mid(4) + product).errors.contains(s("does not list the product Ü")));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(sign(good).errors.contains(s("other users can read or write it")));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner));
        QCOMPARE(sign(good).errors, QString());
        QFile signature(file + s(".sig"));
        QVERIFY(signature.open(QIODevice::ReadOnly));
        Signature::Statement statement;
        const QByteArray printed = QByteArray::fromHex(made.output.trimmed().toLatin1());
        QCOMPARE(Signature::read(signature.readAll(), {printed}, &statement), QString());
        QCOMPARE(statement.product, s("Ü"));
        QVERIFY(qAbs(qint64(statement.counter) - QDateTime::currentSecsSinceEpoch()) < 600);
        QFile package(file);
        QVERIFY(package.open(QIODevice::ReadOnly));
        QCOMPARE(statement.digest, QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha512));
    }

private:
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(m_root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        QVERIFY(signSample(file.fileName(), sampleStatement(Signature::Role::Catalogue)));
    }

    QByteArray catalogue(const QByteArray &filePath) const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TessarineUpdates><Product><ProductName>Tessarine "
               "Console"
               "</ProductName><UpdateEnabled>true</UpdateEnabled><Version><Major>3</Major><Minor>1</"
               "Minor><SubMinor>5"
               "</SubMinor><SubSubMinor>31502</SubSubMinor><StringRepresentation>3.1.5</"
               "StringRepresentation><Update>"
               "<UpdateName>N</UpdateName><UpdateDescription>Neu: \xc3\xbc\nand "
               "more</UpdateDescription><FilePath>"
               + filePath
               + "</FilePath><FileSize>15360</FileSize><LocaleName>any</LocaleName><OsType>any</"
                 "OsType><DateTime>2026-01-02 "
                 "03:04:05</DateTime><DistributorName>T</DistributorName><Chargeable>false</"
                 "Chargeable><Status>released"
                 "</Status></Update></Version></Product></TessarineUpdates>";
    }

    QString writeConfiguration(const QString &url, const QByteArray &more = QByteArray())
    {
        QFile file(m_private.filePath(s("updater.xml")));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("<TessarineUpdaterConfig><UpdateUrl>" + url.toUtf8()
                   + "</UpdateUrl><DownloadPath/><RemindPeriod>7</RemindPeriod><BuyLink/>" + more
                   + "</TessarineUpdaterConfig>");
        return file.fileName();
    }

    Outcome run(const QStringList &arguments, const QString &outputFile = QString())
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        process.start(QStringLiteral(UPDATER_PROGRAM), arguments);
        if (!finished.wait(60000))
            return Outcome();
        return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    Outcome check(const QString &url, const QStringList &more = {})
    {
        return run(QStringList{s("--update"), s("check"), s("-i"), s("-ud"), s("-nr"), s("--url"), url}
                   + more);
    }

    QTemporaryDir m_root;
    QTemporaryDir m_private;
    NginxServer m_server;
    NginxServer m_secureServer;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

KOV_TEST_MAIN(QCoreApplication, tst_Updater)
#include "tst_updater.moc"
