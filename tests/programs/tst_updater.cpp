#include "gui/data_model/documents/CUpdaterConfig.h"
#include "programs/updater/base/ExitCode.h"
#include "programs/updater/trust/OfferStore.h"
#include "tests/support/Files.h"
#include "tests/support/KovTest.h"
#include "tests/support/NginxServer.h"
#include "tests/support/SampleSignature.h"
#include "tests/support/SocksServer.h"
#include "tests/support/System.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TestServer.h"

namespace {

struct Outcome
{
    int exitCode = -1;
    QString output;
    QString errors;
};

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
    QString key = "first";
};

/// What goes wrong with the signatures of catalogue and package.
using Alteration = void (*)(Signed &catalogue, Signed &package);

const QDateTime longAgo(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

/// The real program against real servers.
class tst_Updater : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void initTestCase()
    {
        write("good.xml", catalogue("Setup-3.1.5.31502.run"));
        for (const char *package : {"Setup-3.1.5.31502.run", "p.run"})
            QVERIFY(signSample(m_root.filePath(package), packageStatement()));
        write("wrong.xml", "<Updates>\n</Updates>");
        write("packed.xml", qCompress(QByteArray(100000000, ' ')).mid(4));
        QFile huge(m_root.filePath("huge.xml"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(Q_INT64_C(1) << 30));

        const QString secureBlock
            = m_authority.issue("/CN=Test", "IP:127.0.0.1")
              + "location = /to-clear { return 302 http://127.0.0.1/; }\n"
                "location /anonymous { if ($http_authorization) { return 409; } rewrite "
                "^/anonymous(.*)$ $1 last; }\n";
        QVERIFY2(m_secureServer.start(m_root.path(), secureBlock, "ssl"),
                 qPrintable(m_secureServer.errorString()));
        const QString block
            = "location = /streamed { alias %1/huge.xml; ssi on; ssi_types *; }\n"
              "location ~ ^/packed(.*)$ { alias %1/packed.xml$1; add_header Content-Encoding deflate; }\n"
              "location ~ ^/moved(.*)$ { return 301 good.xml$1; }\n"
              "location = /loop { return 302 /loop; }\n"
              "location = /to-file { return 302 file:///etc/passwd; }\n"
              "location = /to-user { return 302 http://user:secret@127.0.0.1/; }\n"
              "location ~ ^/to-secure(.*)$ { return 307 %2$1; }\n"
              "location = /to-clear-by-secure { return 302 %3; }\n"
              "location = /empty { return 204; }\n"
              "location /locked { if ($http_authorization != \"Basic dXNlcjpzZWNyZXQ=\") { return 401; }\n"
              "                   rewrite ^/locked(.*)$ $1 last; }\n"
              "location = /asks { return 407; }\nlocation = /gateway { return 503; }\n";
        QVERIFY2(
            m_server.start(m_root.path(), block.arg(m_root.path(), m_secureServer.url("anonymous/good.xml"),
                                                    m_secureServer.url("to-clear"))),
            qPrintable(m_server.errorString()));
        write("clear.xml", catalogue(m_server.url("p.run")));
        write("elsewhere.xml", catalogue(m_secureServer.url("anonymous/p.run")));
    }

    void scenario_data()
    {
        // The path, "https:" for the secure server, "%1" for the port; arguments; what standard error says.
        Table<QString, QStringList, ExitCode, QString> table;
        const QStringList trusting{"--ca-file", m_authority.certificate()};
        const auto row
            = [&table](const char *path, const QStringList &more, ExitCode code, const char *says = "") {
                  table(path + (' ' + more.join(' ')).toUtf8(), path, more, code, says);
              };
        row("good.xml", {}, ExitCode::UpdateFound);
        row("good.xml", {"--current-version", "3.1.5-31502"}, ExitCode::NoUpdate);
        row("good.xml", {"--product", "Another"}, ExitCode::CatalogueNotTrusted, "for another product\n");
        row("good.xml", {"--config", m_root.path()}, ExitCode::ConfigurationError, "it cannot be opened");
        row("moved", {}, ExitCode::UpdateFound);
        row("loop", {}, ExitCode::RedirectRefused, "more than 5 redirects");
        row("to-file", {}, ExitCode::RedirectRefused, "it is no http or https address");
        row("to-user", {}, ExitCode::RedirectRefused, "it holds user information");
        row("to-secure", trusting, ExitCode::UpdateFound);
        if (System::checksCertificates)
            row("to-secure", {}, ExitCode::TlsError, "certificate");
        row("to-clear-by-secure", trusting, ExitCode::RedirectRefused, "it leaves https for http");
        row("https:to-clear", trusting, ExitCode::RedirectRefused, "it leaves https for http");
        row("https:good.xml", trusting, ExitCode::UpdateFound);
        row("https:good.xml", {"--ca-file", "/nowhere.pem"}, ExitCode::TlsError);
        row("https://localhost:%1/good.xml", trusting, ExitCode::TlsError, "certificate");
        row("https:clear.xml", trusting, ExitCode::BadCatalogue, "refused: it leaves https for http");
        row("clear.xml", {}, ExitCode::UpdateFound);
        row("missing.xml", {}, ExitCode::HttpError, "the server answers with status 404");
        row("empty", {}, ExitCode::HttpError, "the server answers with status 204");
        row("wrong.xml", {}, ExitCode::BadCatalogue, "wrong root element with tag name 'Updates'\n");
        row("packed", {}, ExitCode::BadCatalogue, "not UTF-8");
        row("huge.xml", {}, ExitCode::TooLarge, "larger than allowed");
        row("streamed", {}, ExitCode::TooLarge, "larger than allowed");
        row("ftp://127.0.0.1/", {}, ExitCode::UsageError, "it is no http or https address");
        row("http://nowhere.invalid/", {}, ExitCode::NoConnection, "cannot be fetched");
    }

    void scenario()
    {
        const auto [path, more, exitCode, says] = cells<QString, QStringList, ExitCode, QString>();
        QString url = path.startsWith("https:") ? m_secureServer.url(path.mid(6)) : m_server.url(path);
        if (path.contains("://"))
            url = path.contains("%1") ? path.arg(m_secureServer.port()) : path;
        const bool isError = exitCode != ExitCode::UpdateFound && exitCode != ExitCode::NoUpdate;
        const Outcome outcome = check(url, more);
        judge(outcome, exitCode, isError ? 1 : 0, says);
        if (exitCode != ExitCode::UpdateFound)
            return;
        QVERIFY2(outcome.output.startsWith("FILE_PATH: http"), qPrintable(outcome.output));
        QVERIFY2(outcome.output.endsWith(".run\nUUID: -3.1.5-31502\nFILE_SIZE: 15 K\nCHECKSUM: \n"
                                         "[BEGIN_UPDATE_DESCRIPTION]\nNeu: \xc3\xbc\nand more\n"
                                         "[END_UPDATE_DESCRIPTION]\n"),
                 qPrintable(outcome.output));
        // A document that was held whole would show.
        QVERIFY2(System::peakMemoryOfChildren() >> 20 < 400, "more than 400 MiB of memory");
    }

    void brokenServer_data()
    {
        Table<QByteArray, ExitCode> row;
        row("closes at once", "", ExitCode::NoConnection);
        row("closes in the middle", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<Tessarine",
            ExitCode::NoConnection);
        row("speaks something else", "220 mail.example ESMTP\r\n", ExitCode::HttpError);
        row("sends headers without end",
            "HTTP/1.1 200 OK\r\n" + QByteArray("X-A: 0123456789\r\n").repeated(500000), ExitCode::TooLarge);
        row("redirects to a new line",
            "HTTP/1.1 302 Found\r\nLocation: http://h\\evil\r\nContent-Length: 0\r\n\r\n",
            ExitCode::RedirectRefused);
    }

    void brokenServer()
    {
        const auto [answer, exitCode] = cells<QByteArray, ExitCode>();
        const TestServer server(answer, TestServer::End::Close);
        judge(check(QString::fromUtf8(server.url("/c.xml"))), exitCode, 1);
    }

    void serverThatComesBack()
    {
        const QString url = m_server.url("good.xml");
        m_server.stop();
        judge(check(url), ExitCode::NoConnection, 1);
        QVERIFY2(m_server.restart(), qPrintable(m_server.errorString()));
        judge(check(url), ExitCode::UpdateFound);
    }

    void proxy()
    {
        const auto by = [](quint16 port) {
            return QString("--proxy-server 127.0.0.1 --proxy-port %1 --proxy-try-count 3")
                .arg(port)
                .split(' ');
        };
        // Asked as a proxy, nginx serves the path of any host.
        judge(check("http://nowhere.invalid/good.xml", by(m_server.port())), ExitCode::UpdateFound);
        judge(check("http://nowhere.invalid/asks", by(m_server.port())), ExitCode::ProxyError, 1);
        judge(check("http://nowhere.invalid/gateway", by(m_server.port())), ExitCode::NoConnection, 1);

        const SocksServer socks("me:pässword");
        const QString behind = QString("http://nowhere.invalid:%1/good.xml").arg(m_server.port());
        const QStringList bySocks = by(socks.serverPort()) << "--proxy-kind"
                                                           << "socks5";
        judge(check(behind, bySocks), ExitCode::ProxyError, 1);
        for (const QByteArray password : {"wrong", "pässword"}) {
            m_input = password + '\n';
            const Outcome outcome = check(behind, bySocks + QStringList{"--proxy-user", "me"});
            judge(outcome, password == "wrong" ? ExitCode::ProxyError : ExitCode::UpdateFound,
                  password == "wrong");
            QCOMPARE(socks.logins.last(), "me:" + password);
        }
        m_input.clear();
        QVERIFY(!socks.names.isEmpty() && socks.names.count("nowhere.invalid") == socks.names.size());
        judge(check(m_server.url("good.xml"), by(socks.serverPort())), ExitCode::NoConnection, 1);

        const TestServer broken(QByteArray(), TestServer::End::Close);
        judge(check(m_server.url("good.xml"), by(broken.serverPort())), ExitCode::NoConnection, 1);
        QCOMPARE(broken.connections, 3);

        m_environment.insert("http_proxy", QString("http://127.0.0.1:%1").arg(m_server.port()));
        judge(check("http://nowhere.invalid/good.xml"), ExitCode::NoConnection, 1);
        m_environment.remove("http_proxy");
    }

    void configuration()
    {
        const QString url = m_server.url("good.xml");
        const auto checkWith = [this](const QString &file) {
            return run({"--started-by-gui", "--update", "check", "--config", file});
        };
        const auto installed = [](bool isEnabled, quint32 build) {
            CUpdates products;
            products.read(sampleCatalogue({3, 1, 5, build}, "x.run", QString()));
            products.products[0].updateEnabled = isEnabled;
            return products;
        };
        judge(checkWith(configure(url)), ExitCode::UpdateFound);
        judge(checkWith(configure(url, installed(true, 31501))), ExitCode::UpdateFound);
        const Outcome current = checkWith(configure(url, installed(true, 31502)));
        QCOMPARE(current.exitCode, int(ExitCode::NoUpdate));
        QCOMPARE(current.output, "There is no update for Tessarine Console 3.1.5-31502.\n");
        QCOMPARE(checkWith(configure(url, installed(false, 31501))).exitCode, int(ExitCode::NoUpdate));
        QVERIFY(writeFile(m_private.filePath("broken.xml"), "<TessarineUpdaterConfig>"));
        judge(checkWith(m_private.filePath("broken.xml")), ExitCode::ConfigurationError, 1);
        judge(run({"--update", "check"}), ExitCode::ConfigurationError, 1);
    }

    void passwordsStayWhereTheyBelong()
    {
        const QString secret = "http://user:secret@127.0.0.1:%1/%2";
        const auto checkWith = [&](const char *path) {
            return run({"--update", "check", "--config", configure(secret.arg(m_server.port()).arg(path)),
                        "--ca-file", m_authority.certificate()});
        };
        const Outcome open = checkWith("locked/good.xml");
        QVERIFY2((open.errors.contains("warning: ") || !System::hasModes) && !open.errors.contains("secret"),
                 qPrintable(open.errors));
        QVERIFY(
            QFile::setPermissions(m_private.filePath("updater.xml"), QFile::ReadOwner | QFile::WriteOwner));
        const Outcome found = checkWith("locked/good.xml");
        // Where a file has no mode, it may still be readable by others.
        const int warnings = System::hasModes ? 0 : open.errors.count('\n');
        judge(found, ExitCode::UpdateFound, warnings);
        QVERIFY2(!found.output.contains("secret"), qPrintable(found.output));
        judge(checkWith("to-secure"), ExitCode::UpdateFound, warnings);
        judge(checkWith("elsewhere.xml"), ExitCode::UpdateFound, warnings);
        for (const Outcome &failed :
             {checkWith("missing.xml?token=secret"), check(secret.arg(m_server.port()).arg("good.xml"))})
            QVERIFY2(failed.exitCode > 0 && !failed.errors.contains("secret"), qPrintable(failed.errors));
    }

    void reportThatCannotBeWritten()
    {
        const QString pipe = m_private.filePath("pipe");
        if (!System::makeFifo(pipe))
            QSKIP("The system has no file that behaves so.");
        const QStringList arguments{"--update", "check", "--url", m_server.url("good.xml")};
        QCOMPARE(run(arguments, "/dev/full").exitCode, int(ExitCode::OutputError));
        // A pipe whose reader is gone.
        const QString script = "true <%1 & exec 4>%1; wait; exec \"$0\" --help >&4";
        QCOMPARE(QProcess::execute("sh", {"-c", script.arg(pipe), UPDATER_PROGRAM}),
                 int(ExitCode::OutputError));
    }

    void interruptEndsTheTransfer()
    {
        const TestServer silent("");
        const QString url = QString::fromUtf8(silent.url());
        judge(check(url, {"--timeout", "1"}), ExitCode::NoConnection, 1);
        const int before = silent.connections;
        QProcess process;
        System::prepareToStop(process);
        process.start(UPDATER_PROGRAM, {"--update", "check", "--url", url});
        QTRY_VERIFY_WITH_TIMEOUT(silent.connections > before, 30000);
        QVERIFY(System::askToStop(process));
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus() == QProcess::CrashExit, System::showsInterrupt);
        QCOMPARE(process.readAllStandardOutput(), "");
    }

    void signature_data()
    {
        Table<Alteration, ExitCode, QString> table;
        const auto row = [&table](const char *name, ExitCode code, const char *says, Alteration alter) {
            table(name, alter, code, says);
        };
        const ExitCode untrusted = ExitCode::CatalogueNotTrusted;
        const ExitCode outdated = ExitCode::CatalogueOutdated;
        row("second key", ExitCode::UpdateFound, "", [](Signed &c, Signed &p) { c.key = p.key = "second"; });
        row("none", untrusted, "s.xml is not trusted: it has no signature",
            [](Signed &c, Signed &) { c.key.clear(); });
        row("unknown key", untrusted, "does not know", [](Signed &c, Signed &) { c.key = "unknown"; });
        row("expired", outdated, "s.xml is out of date: its signature expired at 2026-01-01T00:00:00Z",
            [](Signed &c, Signed &) { c.statement.expires = longAgo; });
        row("a package's", untrusted, "for a file of another kind", [](Signed &c, Signed &p) { c = p; });
        row("another line", untrusted, "it is of the line \"console-beta/v3\", not of \"console/v3\"",
            [](Signed &c, Signed &) { c.statement.line = "console-beta/v3"; });
        row("package: none", untrusted, "s.run is not trusted: it has no signature",
            [](Signed &, Signed &p) { p.key.clear(); });
        row("package: a catalogue's", untrusted, "for a file of another kind",
            [](Signed &c, Signed &p) { p = c; });
        row("package: unknown key", untrusted, "does not know",
            [](Signed &, Signed &p) { p.key = "unknown"; });
        row("package: another product", untrusted, "for another product",
            [](Signed &, Signed &p) { p.statement.product = "Another"; });
        row("package: an older version", untrusted, "for another version",
            [](Signed &, Signed &p) { --p.statement.version[2]; });
        row("package: another size", untrusted, "for a file of another size",
            [](Signed &, Signed &p) { --p.statement.size; });
        row("package: expired", outdated, "s.run is out of date",
            [](Signed &, Signed &p) { p.statement.expires = longAgo; });
    }

    void signature()
    {
        const auto [alter, exitCode, says] = cells<Alteration, ExitCode, QString>();
        write("s.xml", catalogue("s.run"));
        Signed ofCatalogue{sampleStatement(Signature::Role::Catalogue)};
        Signed ofPackage{packageStatement()};
        alter(ofCatalogue, ofPackage);
        for (const auto &[name, made] : {std::pair("s.xml", ofCatalogue), std::pair("s.run", ofPackage)}) {
            QFile::remove(m_root.filePath(name) + ".sig");
            QVERIFY(made.key.isEmpty() || signSample(m_root.filePath(name), made.statement, made.key));
        }
        judge(check(m_server.url("s.xml")), exitCode, says.isEmpty() ? 0 : 1, says);
    }

    /// Catalogue and signature, fetched while the publisher replaced them, do not belong together.
    void fetchedAcrossAnUpload()
    {
        write("s.xml", catalogue("p.run"));
        const QByteArray document = fileContent(m_root.filePath("s.xml"));
        for (const int oldDocuments : {1, 2}) {
            int documents = 0;
            const TestServer server([&](const TestServer::Request &request) {
                for (const char *name : {"p.run.sig", "s.xml.sig"}) {
                    if (request.head.startsWith(QByteArray("GET /") + name + ' '))
                        return TestServer::page("200 OK", {}, fileContent(m_root.filePath(name)));
                }
                return TestServer::page("200 OK", {}, documents++ < oldDocuments ? document + ' ' : document);
            });
            judge(check(QString::fromUtf8(server.url("/s.xml"))),
                  oldDocuments == 1 ? ExitCode::UpdateFound : ExitCode::CatalogueNotTrusted,
                  oldDocuments - 1);
            QCOMPARE(documents, 2);
        }
    }

    void replay()
    {
        const auto checkWith = [this](quint64 counter, const QStringList &more = {}) {
            Signature::Statement statement = sampleStatement(Signature::Role::Catalogue);
            statement.counter += counter;
            signSample(m_root.filePath("s.xml"), statement);
            return check(m_server.url("s.xml"), more);
        };
        write("s.xml", catalogue("p.run"));
        judge(checkWith(7), ExitCode::UpdateFound);
        judge(checkWith(6), ExitCode::CatalogueOutdated, 1, "it is older than one seen before\n");
        judge(checkWith(7), ExitCode::UpdateFound);

        const OfferStore store(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                               + "/tessarine/updater");
        const Signature::PublicKey key = Signature::builtInKeys().value(0);
        Signature::Statement offered;
        QCOMPARE(Signature::read(store.packageSignature("Tessarine Console", "p.run"), {key}, &offered), "");
        QCOMPARE(offered.version, packageStatement().version);

        if (!System::hasModes)
            QSKIP("Where the store lies cannot be changed.");
        m_environment.insert("XDG_DATA_HOME", "/dev/null");
        judge(checkWith(8, {"--current-version", "9.0.0.0"}), ExitCode::InternalError, 1,
              "cannot be remembered");
        m_environment.remove("XDG_DATA_HOME");
    }

    void helpAndVersion()
    {
        for (const QString command : {"run", "confirm", "rollback", "pack", "sign", "generate-key"})
            QVERIFY(run({command, "--help"}).output.startsWith("Usage: updater " + command + ' '));
        const QString version = run({"--version"}).output;
        for (const Signature::PublicKey &key : Signature::builtInKeys())
            QVERIFY(version.contains("\ntrusts the key " + Signature::fingerprint(key) + '\n'));
    }

    void publishing()
    {
        const QString key = m_private.filePath("own.key");
        const Outcome made = run({"generate-key", key});
        QCOMPARE(made.exitCode, 0);
        QVERIFY(!System::hasModes || (QFile::permissions(key) & 0x0077) == 0);
        QCOMPARE(run({"generate-key", key}).exitCode, int(ExitCode::OutputError));

        const QString folder = m_private.filePath("folder");
        const QString file = m_private.filePath("own.run");
        QVERIFY(QDir().mkpath(folder) && QFile::copy(key, folder + "/file"));
        QCOMPARE(run({"pack", folder, "--product", "Ü", "--version", "1.2.3.4", "--output", file}).errors,
                 QString());
        const auto sign = [&](const QStringList &more) {
            return run(QStringList{"sign", file, "--key", key, "--role", "package"} + more);
        };
        const QStringList product{"--product", "Ü"};
        const QStringList version{"--version", "1.2.3.4"};
        const QStringList expires{"--expires", "2999-01-01T00:00:00Z"};
        const QStringList good = product + version + expires;
        const QVector<QStringList> refused{
            product, product + expires, product + version + QStringList{"--expires", "2020-01-01T00:00:00Z"},
            good + QStringList{"--output", key}, good + QStringList{"--counter", "-1"},
            good + QStringList{"--line", "console/v3"},
            // Not what the package says of itself.
            product + QStringList{"--version", "1.2.3.5"} + expires,
            QStringList{"--product", "U"} + version + expires};
        for (const QStringList &bad : refused)
            QCOMPARE(sign(bad).exitCode, int(ExitCode::UsageError));
        const QString list = m_root.filePath("good.xml");
        const QStringList asCatalogue{
            "sign",      list,     "--key",      key,        "--role",
            "catalogue", "--line", "console/v3", "--output", m_private.filePath("list.sig")};
        QCOMPARE(run(asCatalogue + good.mid(4) + QStringList{"--product", "Tessarine Console"}).errors,
                 QString());
        QVERIFY(run(asCatalogue + good.mid(4) + product).errors.contains("does not list the product Ü"));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(!System::hasModes || sign(good).errors.contains("other users can read or write it"));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner));
        QCOMPARE(sign(good).errors, QString());
        Signature::Statement statement;
        const QByteArray printed = QByteArray::fromHex(made.output.trimmed().toLatin1());
        QCOMPARE(Signature::read(fileContent(file + ".sig"), {printed}, &statement), QString());
        QCOMPARE(statement.product, "Ü");
        QVERIFY(qAbs(qint64(statement.counter) - QDateTime::currentSecsSinceEpoch()) < 600);
        QCOMPARE(statement.digest, QCryptographicHash::hash(fileContent(file), QCryptographicHash::Sha512));
    }

private:
    /// A file of the server with its signature.
    void write(const QString &name, const QByteArray &content)
    {
        const QString path = m_root.filePath(name);
        QVERIFY(writeFile(path, content));
        QVERIFY(signSample(path, sampleStatement(Signature::Role::Catalogue)));
    }

    static QByteArray catalogue(const QString &filePath)
    {
        return sampleCatalogue({3, 1, 5, 31502}, filePath, "Neu: \xc3\xbc\nand more");
    }

    /// The file.
    QString configure(const QString &url, const std::optional<CUpdates> &installed = {})
    {
        CUpdaterConfig configuration;
        configuration.updateUrl = url;
        configuration.remindPeriod = 7;
        configuration.installed = installed;
        const QString path = m_private.filePath("updater.xml");
        return writeFile(path, configuration.write()) ? path : QString();
    }

    Outcome run(const QStringList &arguments, const QString &outputFile = QString())
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        process.start(UPDATER_PROGRAM, arguments);
        if (!m_input.isEmpty())
            process.write(m_input);
        process.closeWriteChannel();
        // The servers go on meanwhile.
        if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 60000)
            || process.exitStatus() == QProcess::CrashExit)
            return Outcome();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    Outcome check(const QString &url, const QStringList &more = {})
    {
        return run(QStringList{"--update", "check", "-i", "-ud", "-nr", "--url", url} + more);
    }

    /// Only an update that was found is reported; everything else in as many lines on standard error.
    static void judge(const Outcome &outcome, ExitCode exitCode, int lines = 0,
                      const QString &says = QString())
    {
        QVERIFY2(outcome.exitCode == int(exitCode), qPrintable(outcome.errors));
        QVERIFY2(outcome.errors.contains(says), qPrintable(outcome.errors));
        QCOMPARE(outcome.errors.count('\n'), lines);
        QCOMPARE(outcome.output.isEmpty(), exitCode != ExitCode::UpdateFound);
    }

    QTemporaryDir m_root;
    QTemporaryDir m_private;
    TestAuthority m_authority;
    NginxServer m_server;
    NginxServer m_secureServer;
    QByteArray m_input; ///< what the next run reads
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

KOV_TEST_MAIN(QCoreApplication, tst_Updater)
#include "tst_updater.moc"
