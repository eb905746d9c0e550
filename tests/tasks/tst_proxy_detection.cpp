#include "gui/tasks/TaskIds.h"
#include "gui/tasks/http/CTaskHttpOperation.h"
#include "gui/tasks/proxy/CInitAutoProxyThread.h"
#include "gui/tasks/proxy/CTaskGetProxyInfo.h"
#include "tests/support/KovTest.h"
#include "tests/tasks/ProxyFixture.h"

namespace {

const QString asked = "http://user:secret@origin.invalid/a/page?token=secret#part";

std::unique_ptr<CTaskGetProxyInfo> detection(bool withCredentials = false)
{
    return std::make_unique<CTaskGetProxyInfo>(new CTaskId_GetProxyInfo(asked, withCredentials));
}

void useScript(const QString &url)
{
    setPreference("Automatic Config Url Enabled", true);
    setPreference("Automatic Config Url", url);
}

/// A port that nobody listens on.
quint16 deadPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

QString text(const QNetworkProxy &proxy)
{
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        return "none";
    const QString kind = proxy.type() == QNetworkProxy::Socks5Proxy ? "socks " : QString();
    return kind + proxy.hostName() + ':' + QString::number(proxy.port());
}

} // namespace

class tst_ProxyDetection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QSettings().clear();
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        qunsetenv("KDE_FULL_SESSION");
    }

    void scripts_data()
    {
        // answer: ALIVE, DEAD and DEAD2 stand for addresses; error: a part of the only one in the log
        Table<QByteArray, QByteArray, QByteArray> row;
        row("one", "'PROXY ALIVE'", "ALIVE", "");
        row("one that is dead is still the one", "'PROXY DEAD'", "DEAD", "");
        row("the next of a dead one", "'PROXY DEAD; PROXY ALIVE; DIRECT'", "ALIVE", "");
        row("direct behind a dead one", "'PROXY DEAD; DIRECT'", "none", "");
        row("never direct where it is not named", "'PROXY DEAD; PROXY DEAD2'", "DEAD", "");
        row("direct first", "'DIRECT; PROXY ALIVE'", "none", "");
        row("SOCKS first", "'SOCKS ALIVE; PROXY ALIVE'", "socks ALIVE", "");
        row("SOCKS only", "'SOCKS5 DEAD'", "socks DEAD", "");
        row("what is not supported comes last", "'SOCKS4 ALIVE; PROXY ALIVE'", "ALIVE", "");
        row("and is no direct connection", "'SOCKS4 DEAD'", "socks DEAD", "supported kind");
        row("nor is encryption", "'HTTPS DEAD'", "DEAD", "");
        row("nor is nonsense", "'TOASTER DEAD'", "unsupported-proxy.invalid:1", "supported kind");
        row("no answer is direct", "null", "none", "");
        row("no user, no query, no fragment for the script",
            "url == 'http://origin.invalid/a/page' ? 'PROXY ALIVE' : 'DIRECT'", "ALIVE", "");
        row("broken", "nonsense(", "none", "script is broken");
        row("fails", "no.such.thing", "none", "script is broken");
        row("greedy", "(function() { for (var a = [];;) a.push(new Array(100000).fill(1)); })()", "none",
            "too much memory");
        row("too long", "'" + QByteArray(1100000, 'x') + "'", "none", "script cannot be had");
    }

    void scripts()
    {
        const auto [answer, proxy, error] = cells<QByteArray, QByteArray, QByteArray>();
        QTcpServer alive;
        alive.listen(QHostAddress::LocalHost);
        const QByteArray dead = QByteArray::number(deadPort());
        const auto filled = [&](QByteArray text) {
            text.replace("ALIVE", "127.0.0.1:" + QByteArray::number(alive.serverPort()));
            return text.replace("DEAD2", "127.0.0.1:1").replace("DEAD", "127.0.0.1:" + dead);
        };
        TestServer web([&](const TestServer::Request &) {
            return TestServer::page(
                "200 OK", "Content-Type: application/x-ns-proxy-autoconfig\r\nConnection: close\r\n",
                "function FindProxyForURL(url, host) { return " + filled(answer) + "; }");
        });
        useScript(QString("http://127.0.0.1:%1/proxy.pac").arg(web.serverPort()));
        // Exceptions of the environment are not the script's, nor are the settings of a desktop.
        qputenv("no_proxy", "origin.invalid");
        qputenv("KDE_FULL_SESSION", "true");
        QVERIFY(writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/kioslaverc",
                          "[Proxy Settings]\nProxyType=1\nhttpProxy=http://127.0.0.1:2\n"));
        const int errors = logFile().count("(!)Error:");
        const auto task = detection();
        QCOMPARE(resultOf(*task), KOV_SUCCESS);
        QCOMPARE(logFile().count("(!)Error:") - errors, error.isEmpty() ? 0 : 1);
        QVERIFY(logFile().contains(error));
        QCOMPARE(web.requests.size(), 1);
        QCOMPARE(text(task->proxy()), QString::fromLatin1(filled(proxy)));
        QCOMPARE(task->proxy().user(), QString());
        QVERIFY(!logFile().contains("secret"));
    }

    void systemSettings()
    {
        qputenv("http_proxy", "http://user:secret@127.0.0.1:99/");
        const auto task = detection();
        QCOMPARE(resultOf(*task), KOV_SUCCESS);
        QCOMPARE(text(task->proxy()), "127.0.0.1:99");
        QCOMPARE(task->proxy().user() + task->proxy().password(), QString());
        setPreference("Import Settings From IE", false);
        const auto off = detection();
        QCOMPARE(resultOf(*off), KOV_SUCCESS);
        QCOMPARE(text(off->proxy()), "none");
    }

    void userProxyIsNotAskedAbout()
    {
        qputenv("http_proxy", "http://127.0.0.1:99/");
        useProxy("mine.lan", 3128);
        const auto task = detection();
        QCOMPARE(resultOf(*task), KOV_SUCCESS);
        QCOMPARE(text(task->proxy()), "mine.lan:3128");
        QVERIFY(logFile().contains("Set user defined proxy host = mine.lan, port = 3128, user == \n"));
        // Without a host there is none, and the system is asked.
        setPreference("Proxy Http Host", QString());
        const auto other = detection();
        QCOMPARE(resultOf(*other), KOV_SUCCESS);
        QCOMPARE(text(other->proxy()), "127.0.0.1:99");
    }

    void nothingToAskForCredentials()
    {
        setPreference("Import Settings From IE", false);
        const auto task = detection(true);
        QCOMPARE(resultOf(*task), KOV_RESULT(15354));
        QCOMPARE(text(task->proxy()), "none");
    }

    void scriptServerThatNeverAnswers_data()
    {
        Table<bool> row;
        row("given up in time", false);
        row("terminated", true);
    }

    void scriptServerThatNeverAnswers()
    {
        const auto [isTerminated] = cells<bool>();
        TestServer silent("");
        useScript(QString("http://127.0.0.1:%1/proxy.pac").arg(silent.serverPort()));
        const auto task = detection();
        auto *timer = task->findChild<QTimer *>("proxyDetectionTimer");
        QVERIFY(timer->interval() <= 10000);
        // The window's thread goes on meanwhile.
        int beats = 0;
        QTimer heart;
        connect(&heart, &QTimer::timeout, this, [&beats] { ++beats; });
        heart.start(10);
        task->execute();
        QTRY_COMPARE(silent.requests.size(), 1);
        QTRY_VERIFY(beats >= 30);
        QVERIFY(!task->isFinished() && timer->isActive());
        if (isTerminated)
            task->terminate(KOV_ERR_CANCELLED);
        else
            timer->start(0);
        QTRY_VERIFY(task->isFinished());
        QCOMPARE(task->getResult(), isTerminated ? KOV_ERR_CANCELLED : KOV_SUCCESS);
        QCOMPARE(text(task->proxy()), "none");
        // Whoever waited for the server is gone as well.
        QTRY_COMPARE(silent.disconnections, 1);
    }

    void quitWhileTheScriptServerIsSilent()
    {
        TestServer silent("");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {"--ask-and-quit", QString("http://127.0.0.1:%1/").arg(silent.serverPort())});
        QTRY_COMPARE(silent.requests.size(), 1);
        QElapsedTimer elapsed;
        elapsed.start();
        process.write("quit\n");
        process.closeWriteChannel();
        QTRY_COMPARE(process.state(), QProcess::NotRunning);
        QVERIFY2(elapsed.elapsed() < 7000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(process.readAll(), QByteArray());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // Nobody is left behind who waits on.
        QTRY_COMPARE(silent.disconnections, 1);
    }

    void refusedProxyIsNotBypassed()
    {
        TestServer origin([](const TestServer::Request &) { return TestServer::page("200 OK"); });
        const QNetworkProxy refusing(QNetworkProxy::HttpProxy, "127.0.0.1", deadPort());
        const QUrl url(QString("http://127.0.0.1:%1/").arg(origin.serverPort()));
        CTaskHttpOperation task(QNetworkRequest(url), QNetworkAccessManager::GetOperation, QString(),
                                &refusing, nullptr, CTaskHttpOperation::KeepParser, QByteArray());
        QCOMPARE(resultOf(task), KOV_ERR_FAILURE);
        QCOMPARE(origin.connections, 0);
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tst_ProxyDetection");
    if (argc == 3 && qstrcmp(argv[1], "--ask-and-quit") == 0) {
        auto *thread = new Tessarine::CInitAutoProxyThread(asked, QString::fromLocal8Bit(argv[2]));
        thread->start();
        getchar();
        return 0;
    }
    tst_ProxyDetection test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_proxy_detection.moc"
