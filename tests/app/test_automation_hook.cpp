#include "app/automation_hook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// The test-only remote control: what it answers about a small window, and where it refuses to listen.
class TestAutomationHook : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_edit = new QLineEdit;
        m_edit->setObjectName(QStringLiteral("username"));
        m_label = new QLabel(QStringLiteral("none"));
        m_label->setObjectName(QStringLiteral("echo"));
        auto *button = new QPushButton(QStringLiteral("Go"));
        button->setObjectName(QStringLiteral("go"));
        button->setAccessibleName(QStringLiteral("Go ahead"));
        auto *hidden = new QPushButton(QStringLiteral("Later"));
        hidden->setObjectName(QStringLiteral("later"));
        for (QWidget *widget : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_label),
                                static_cast<QWidget *>(button), static_cast<QWidget *>(hidden)})
            layout->addWidget(widget);
        hidden->hide();
        connect(m_edit, &QLineEdit::textEdited, m_label,
                [this](const QString &text) { m_label->setText(QStringLiteral("edited:") + text); });
        connect(button, &QPushButton::clicked, m_label,
                [this] { m_label->setText(QStringLiteral("clicked:") + m_edit->text()); });
        m_window->show();
    }

    void cleanup() { m_window.reset(); }

    void typesClicksAndReadsLikeAUser()
    {
        AutomationHook hook([] { return QStringLiteral("/welcome"); });
        QVERIFY(hook.handle({{"cmd", "type"}, {"name", "username"}, {"text", "alice"}}).value("ok").toBool());
        QCOMPARE(m_label->text(), QStringLiteral("edited:alice")); // edit signals ran
        QVERIFY(hook.handle({{"cmd", "type"}, {"name", "username"}, {"text", "bob"}}).value("ok").toBool());
        QCOMPARE(m_edit->text(), QStringLiteral("bob")); // replaces by default
        QVERIFY(hook.handle({{"cmd", "click"}, {"label", "Go ahead"}}).value("ok").toBool());
        const QJsonObject read = hook.handle({{"cmd", "read"}, {"name", "echo"}});
        QCOMPARE(read.value("text").toString(), QStringLiteral("clicked:bob"));
        QCOMPARE(read.value("type").toString(), QStringLiteral("QLabel"));
        QCOMPARE(hook.handle({{"cmd", "route"}}).value("route").toString(), QStringLiteral("/welcome"));

        QStringList listed;
        for (const QJsonValue &widget : hook.handle({{"cmd", "list"}}).value("widgets").toArray())
            listed << widget.toObject().value("name").toString();
        listed.sort();
        QCOMPARE(listed, (QStringList{"echo", "go", "username"}));
    }

    void refusesWhatAUserCouldNotDo_data()
    {
        QTest::addColumn<QJsonObject>("request");
        // clang-format off
        QTest::newRow("unknown command") << QJsonObject{{"cmd", "explode"}};
        QTest::newRow("no command") << QJsonObject{};
        QTest::newRow("no name") << QJsonObject{{"cmd", "click"}};
        QTest::newRow("unknown widget") << QJsonObject{{"cmd", "click"}, {"name", "nothing"}};
        QTest::newRow("hidden widget") << QJsonObject{{"cmd", "click"}, {"name", "later"}};
        QTest::newRow("text not a string") << QJsonObject{{"cmd", "type"}, {"name", "username"}, {"text", 5}};
        QTest::newRow("label not a string") << QJsonObject{{"cmd", "click"}, {"label", 3}};
        QTest::newRow("empty label") << QJsonObject{{"cmd", "click"}, {"label", ""}};
        QTest::newRow("unknown label") << QJsonObject{{"cmd", "click"}, {"label", "Nothing"}};
        QTest::newRow("file chosen with no dialog open")
            << QJsonObject{{"cmd", "chooseFile"}, {"path", QCoreApplication::applicationFilePath()}};
        // clang-format on
    }

    void refusesWhatAUserCouldNotDo()
    {
        QFETCH(QJsonObject, request);
        AutomationHook hook({});
        const QJsonObject reply = hook.handle(request);
        QCOMPARE(reply.value("ok").toBool(true), false);
        QVERIFY(!reply.value("error").toString().isEmpty());
        QCOMPARE(m_label->text(), QStringLiteral("none"));
    }

    void answersAnOpenFileDialog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath(QStringLiteral("shot.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        QFileDialog dialog(m_window.get());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        // Shown for real, its name field has the focus, and the dialog keeps typed text there.
        QApplication::setActiveWindow(&dialog);
        auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameField);
        nameField->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(nameField->hasFocus());
        AutomationHook hook({});
        // Refused before the dialog sees them: it would warn in a message box of its own.
        const QList<QJsonObject> malformed{
            {{"cmd", "chooseFile"}},
            {{"cmd", "chooseFile"}, {"path", 7}},
            {{"cmd", "chooseFile"}, {"path", ""}},
            {{"cmd", "chooseFile"}, {"path", "shot.png"}},
            {{"cmd", "chooseFile"}, {"path", dir.filePath(QStringLiteral("missing.png"))}},
            {{"cmd", "chooseFile"}, {"path", dir.path()}},
        };
        for (const QJsonObject &request : malformed) {
            const QJsonObject reply = hook.handle(request);
            QVERIFY2(!reply.value("ok").toBool(true), qPrintable(QJsonDocument(request).toJson()));
            QVERIFY(!reply.value("error").toString().isEmpty());
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);

        QVERIFY(hook.handle({{"cmd", "chooseFile"}, {"path", picture}}).value("ok").toBool());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedFiles(), QStringList{picture});
    }

    void listensOnlyInAPrivateFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("hook"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QString path = folder + QStringLiteral("/hook.sock");
        AutomationHook open({});
        QString error;
        QVERIFY(!open.listen(path, &error));
        QVERIFY2(error.contains(QStringLiteral("0700")), qPrintable(error));
        QVERIFY(!QFile::exists(path));

        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        AutomationHook closed({});
        QVERIFY2(closed.listen(path, &error), qPrintable(error));
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
        client.write("{\"cmd\":\"read\",\"name\":\"echo\",\"id\":7}\nnot json\n");
        QTRY_VERIFY(client.canReadLine());
        const QJsonObject reply = QJsonDocument::fromJson(client.readLine()).object();
        QCOMPARE(reply.value("id").toInt(), 7);
        QCOMPARE(reply.value("text").toString(), QStringLiteral("none"));
        QTRY_VERIFY(client.canReadLine());
        QCOMPARE(QJsonDocument::fromJson(client.readLine()).object().value("ok").toBool(true), false);
    }

    void isNotThereWithoutItsVariable()
    {
        qunsetenv(AutomationHook::socketVariable);
        QCOMPARE(AutomationHook::startFromEnvironment(this), nullptr);
    }

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_edit = nullptr;
    QLabel *m_label = nullptr;
};

QTEST_MAIN(TestAutomationHook)
#include "test_automation_hook.moc"
