#include "gui/help/Help.h"
#include "gui/log/Log.h"
#include "gui/window/CProgressDialog.h"
#include "tests/support/KovTest.h"
#include "tests/support/ModalWatchdog.h"
#include "tests/support/OffscreenPlatform.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

using Window = CWindowInterface;

class tst_Window : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ignoreOffscreenWarnings();
        KovGui::setLogOutputFunction([](const char *, std::size_t) {});
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    }

    void dialogTakesOverItsParentsMachine()
    {
        QWidget window;
        QWidget child(&window);
        for (const char *name : {"vmUuid", "serverUuid"})
            window.setProperty(name, QLatin1String(name));
        const CBaseDialog dialog(&child);
        for (const char *name : {"vmUuid", "serverUuid"})
            QCOMPARE(dialog.property(name).toString(), QLatin1String(name));
        QVERIFY(!CBaseDialog().dynamicPropertyNames().contains("vmUuid"));
        child.setProperty("vmUuid", 5);
        QCOMPARE(CBaseDialog(&child).property("vmUuid").toInt(), 5);
    }

    void openIsModalOnlyWithAParent()
    {
        QWidget window;
        CBaseDialog child(&window);
        CBaseDialog orphan;
        child.open();
        orphan.open();
        QCOMPARE(child.windowModality(), Qt::WindowModal);
        QVERIFY(orphan.isVisible() && !orphan.isModal());
    }

    void execKeepsADeleteOnCloseDialog()
    {
        QPointer<CBaseDialog> dialog = new CBaseDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        bool marked = false;
        const ModalWatchdog watchdog([&](QWidget *modal) {
            marked = modal->property("DynProp_BlockingDialog").toBool();
            dialog->done(3);
        });
        QCOMPARE(dialog->exec(), 3);
        QVERIFY(marked);
        QVERIFY(dialog);
        QVERIFY(!dialog->property("DynProp_BlockingDialog").isValid());
        QTRY_VERIFY(!dialog);
    }

    void execEndsWithTheParent()
    {
        auto *window = new QWidget;
        auto *dialog = new CBaseDialog(window);
        const ModalWatchdog watchdog([&](QWidget *) { delete window; });
        QCOMPARE(dialog->exec(), 0);
        QVERIFY(watchdog.hasActed());
    }

    void geometryIsKeptByTitle()
    {
        const auto show = [](const QString &title, Window::CustomWindowFlags flags, const QSize &resized) {
            CBaseDialog dialog(nullptr, Qt::WindowFlags(), flags);
            dialog.setWindowTitle(title);
            dialog.show();
            const QSize shown = dialog.size();
            dialog.resize(resized);
            return shown;
        };
        const QString title = QStringLiteral("Report a/b\\c");
        show(title, Window::SaveGeometry, QSize(432, 321));
        QVERIFY(QSettings().contains(QStringLiteral("Other Windows/Report a_b_c")));
        QCOMPARE(show(title, Window::SaveGeometry, QSize(111, 222)), QSize(432, 321));
        QCOMPARE(show(title, Window::SaveGeometry, QSize(50, 50)), QSize(111, 222));
        QVERIFY(show(title, Window::NoCustomFlags, QSize(50, 50)) != QSize(111, 222));
        show(QString(), Window::SaveGeometry, QSize(50, 50));
        QSettings settings;
        settings.beginGroup(QStringLiteral("Other Windows"));
        QCOMPARE(settings.allKeys().size(), 1);

        // Damaged, or from a larger screen.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize usual = show(QString(), Window::SaveGeometry, QSize(50, 50));
        const QString key = settings.allKeys().constFirst();
        const QByteArray stored = settings.value(key).toByteArray();
        for (const int length : {4, 30, 60, 65}) {
            settings.setValue(key, stored.left(length));
            QCOMPARE(show(title, Window::SaveGeometry, QSize(50, 50)), usual);
        }
        show(title, Window::SaveGeometry, QSize(5000, 3000));
        CBaseDialog dialog(nullptr, Qt::WindowFlags(), Window::SaveGeometry);
        dialog.setWindowTitle(title);
        dialog.show();
        QVERIFY(available.contains(dialog.frameGeometry()));
    }

    void progressIsShownByItsOwnerOnly()
    {
        CProgressDialog dialog;
        dialog.setValue(50);
        QTest::qWait(0);
        QVERIFY(!dialog.isVisible());
        dialog.show();
        dialog.setValue(100);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.testAttribute(Qt::WA_QuitOnClose));
        dialog.setLabelText(QStringLiteral("<b>plain</b>"));
        QCOMPARE(dialog.findChild<QLabel *>()->textFormat(), Qt::PlainText);
    }

    void progressCancels_data()
    {
        Table<QString, bool, bool, bool> row;

        row("button", "button", true, true, true);
        row("Escape", "escape", true, true, true);
        row("title bar", "title bar", true, true, true);
        row("Escape without button", "escape", false, false, true);
        row("title bar without button", "title bar", false, false, true);
        row("the owner's close", "close", true, false, false);
    }

    void progressCancels()
    {
        const auto [way, button, isCanceled, staysVisible] = cells<QString, bool, bool, bool>();
        CProgressDialog dialog;
        dialog.setCancelButtonVisible(button);
        dialog.show();
        const QSignalSpy canceled(&dialog, &CProgressDialog::canceled);
        for (int i = 0; i < 2; ++i) {
            if (way == QLatin1String("button"))
                dialog.findChild<QPushButton *>()->click();
            else if (way == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (way == QLatin1String("title bar"))
                dialog.windowHandle()->close();
            else
                dialog.close();
        }
        QCOMPARE(canceled.count() == 1, isCanceled);
        QCOMPARE(dialog.wasCanceled(), isCanceled);
        QCOMPARE(dialog.isVisible(), staysVisible);
        dialog.reset();
        QVERIFY(!dialog.wasCanceled() && dialog.findChild<QPushButton *>()->isEnabled());
    }

    void helpAddress_data()
    {
        Table<QString, bool, QString> row;

        row("web", "https://h.example/@LOCALE@/@TOPIC@?l=@LOCALE@", true,
            "https://h.example/de_DE/132?l=de_DE");
        row("locale as host", "http://@LOCALE@.example/", true, "http://de_de.example/");
        row("file without its topic", "file:///usr/help/@TOPIC@.html", true, "");
        row("no help", "", true, "");
        row("network path", "file://server/help", false, "");
        row("relative file", "file:help/index.html", false, "");
        row("user information", "https://me:secret@h.example/", false, "");
        row("script", "javascript:alert(1)", false, "");
        row("no host", "https:///@TOPIC@", false, "");
    }

    void helpAddress()
    {
        const auto [base, accepted, url] = cells<QString, bool, QString>();
        QVERIFY(Help::setBaseAddress(QString()));
        QCOMPARE(Help::setBaseAddress(base), accepted);
        QCOMPARE(Help::topicUrl(Help::MessagesTopic).toString(), url);
        QVERIFY(Help::topicUrl(Help::NoTopic).isEmpty());
    }

    void helpInFilesFallsBack()
    {
        const QTemporaryDir dir;
        QVERIFY(Help::setBaseAddress(QUrl::fromLocalFile(dir.path()).toString() + "/@LOCALE@-@TOPIC@"));
        for (const char *name : {"en-132", "de-132", "de_DE-132"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QFile::WriteOnly));
            QCOMPARE(Help::topicUrl(Help::MessagesTopic).toLocalFile(), file.fileName());
        }
    }

    void helpLinks_data()
    {
        Table<QString, QString> row;

        row("number", "kovhelp:7", "https://h.example/7");
        row("topic", "kovhelp://topic/7", "https://h.example/7");
        row("other host", "kovhelp://other/7", "");
        row("no number", "kovhelp:index", "");
        row("sign", "kovhelp:+7", "");
        row("path trick", "kovhelp://topic/../7", "");
        row("too large", "kovhelp:99999999999", "");
        row("page", "https://p.example/x", "https://p.example/x");
        row("file is no page", "file:///etc/passwd", "");
    }

    void helpLinks()
    {
        const auto [link, address] = cells<QString, QString>();
        QString opened;
        Help::setUrlOpener([&](const QUrl &url) {
            opened = url.toString();
            return true;
        });
        QVERIFY(Help::setBaseAddress(QStringLiteral("https://h.example/@TOPIC@")));
        const QUrl url(link);
        const bool done
            = url.scheme() == QLatin1String("kovhelp") ? Help::openLink(url) : Help::openWebPage(url);
        QCOMPARE(opened, address);
        QCOMPARE(done, !opened.isEmpty());
    }
};

KOV_TEST_MAIN(QApplication, tst_Window)
#include "tst_window.moc"
