/*
 * Drives AutomationHook with JSON requests against a small real window and checks both the reply
 * and what the widgets saw. Before each test or data row, init builds and activates a fresh
 * window, and cleanup destroys it, so no test depends on another's state. Tests call hook.handle
 * directly when the effect must be there on return, and go through run when queued input has to be
 * delivered first. InputRecorder turns the keys and mouse events it gets into strings that can be
 * compared whole. Rows with malformed requests share refusesQuietly, which also checks that the
 * recorder saw nothing. Socket tests call listen and talk to it through a QLocalSocket instead.
 */
#include "testing/automation/automation_hook.h"
#include "components/forms/form_text_input.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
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

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Records what reaches it as a user's keyboard and mouse would reach it.
class InputRecorder : public QWidget
{
public:
    InputRecorder()
    {
        // StrongFocus lets the pad take focus by Tab as well as by click, which the Tab and
        // Shift+Tab checks depend on.
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // The size keeps the points used by the tests inside the pad: 110,60 is within 200x120,
        // while 5000,1 in the refusal rows is far outside.
        setMinimumSize(200, 120);
    }

    // Keys are kept in Qt's portable spelling, which differs from the request's: "Enter" is
    // recorded as "Return", "Escape" as "Esc" and "Delete" as "Del".
    QStringList keys;
    QStringList mouse;
    int contextMenus = 0;
    bool entered = false;

protected:
    // The base class is not called, so the key counts as handled and does not go on to the parent.
    // Tab does not get here when it moves the focus, because QWidget::event deals with it before
    // calling this handler.
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText);
    }
    void mousePressEvent(QMouseEvent *event) override { record(QStringLiteral("press"), event); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // With mouse tracking on, moves also arrive with no button held. Dropping them keeps the
        // list to drags, so a pointer that merely travels to its target does not upset an exact
        // comparison.
        if (event->buttons() != Qt::NoButton)
            record(QStringLiteral("move"), event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override { record(QStringLiteral("release"), event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { record(QStringLiteral("double"), event); }
    void contextMenuEvent(QContextMenuEvent *) override { ++contextMenus; }
    void enterEvent(QEnterEvent *) override { entered = true; }

private:
    // Writes one event as "what button x,y" in the pad's own coordinates, such as "press 1 10,10"
    // for the left button. A move has button 0 even during a drag, because button() names the
    // button that caused the event and a move is caused by none; the held ones are in buttons().
    void record(const QString &what, const QMouseEvent *event)
    {
        mouse << QStringLiteral("%1 %2 %3,%4")
                     .arg(what)
                     .arg(int(event->button()))
                     .arg(event->position().toPoint().x())
                     .arg(event->position().toPoint().y());
    }
};

QJsonObject run(AutomationHook &hook, const QJsonObject &request)
{
    // The reply is complete before the loop is pumped, so it tells whether the request was
    // accepted, not whether its input has arrived. Check widgets only after run has returned.
    const QJsonObject reply = hook.handle(request);
    // Input is delivered on the next turns of the loop.
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
    return reply;
}

} // namespace

// The test-only remote control: what it answers about a small window, and where it refuses to listen.
class TestAutomationHook : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row. If a check in here
    // fails, the test itself is not run.
    void init()
    {
        // The window is the only owner. Adding widgets to its layout makes them its children, so
        // the raw member pointers need no deleting and are valid only until cleanup.
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_edit = new QLineEdit;
        m_edit->setObjectName(QStringLiteral("username"));
        m_label = new QLabel(QStringLiteral("none"));
        m_label->setObjectName(QStringLiteral("echo"));
        auto *button = new QPushButton(QStringLiteral("Go"));
        button->setObjectName(QStringLiteral("go"));
        // The accessible name differs from the visible text "Go", so a request with the label "Go
        // ahead" finds the button only if the hook looks at accessible names.
        button->setAccessibleName(QStringLiteral("Go ahead"));
        auto *hidden = new QPushButton(QStringLiteral("Later"));
        hidden->setObjectName(QStringLiteral("later"));
        for (QWidget *widget : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_label),
                                static_cast<QWidget *>(button), static_cast<QWidget *>(hidden)})
            layout->addWidget(widget);
        m_recorder = new InputRecorder;
        m_recorder->setObjectName(QStringLiteral("pad"));
        m_next = new QLineEdit;
        m_next->setObjectName(QStringLiteral("next"));
        m_list = new QListWidget;
        m_list->setObjectName(QStringLiteral("players"));
        m_list->addItems({QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cleo")});
        // Only the accessible text changes and the display text stays "Ben". Tests can thus tell
        // which of the two the hook reads and matches.
        m_list->item(1)->setData(Qt::AccessibleTextRole, QStringLiteral("Ben, online"));
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("long_content"));
        // 3000 pixels of content in a view fixed at 100 gives the vertical bar a long range, so
        // wheel notches in either direction have room to show.
        content->setMinimumHeight(3000);
        m_scroll = new QScrollArea;
        m_scroll->setObjectName(QStringLiteral("scroller"));
        m_scroll->setWidget(content);
        m_scroll->setFixedHeight(100);
        m_secret = new QLineEdit(QStringLiteral("hunter22"));
        m_secret->setObjectName(QStringLiteral("secret"));
        // This mode is neither Normal nor Password: it shows characters while they are being
        // edited. A hook that tested for Password alone would give this field's text away.
        m_secret->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        // The composite's inner widgets are found later as "password_edit" and
        // "password_visibility", so changing this name also changes what neverTellsAPassword must
        // look for.
        m_password = new FormTextInput(QStringLiteral("password"), nullptr);
        m_password->setPassword(true);
        m_password->setText(QStringLiteral("s3cret-pass"));
        // The order matters: children join the focus chain as they are added, so Tab from the pad
        // leads to "next", as the key tests expect.
        for (QWidget *widget :
             {static_cast<QWidget *>(m_recorder), static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_list),
              static_cast<QWidget *>(m_scroll), static_cast<QWidget *>(m_secret), static_cast<QWidget *>(m_password)})
            layout->addWidget(widget);
        // Hidden explicitly before the window is shown, since showing a parent leaves such a child
        // hidden. This is the widget that exists but that a user could not reach.
        hidden->hide();
        // textEdited is emitted for edits by the user and not for setText, so the "edited:" text
        // shows that the hook typed rather than assigned the value.
        connect(m_edit, &QLineEdit::textEdited, m_label,
                [this](const QString &text) { m_label->setText(QStringLiteral("edited:") + text); });
        connect(button, &QPushButton::clicked, m_label,
                [this] { m_label->setText(QStringLiteral("clicked:") + m_edit->text()); });
        m_window->setObjectName(QStringLiteral("window"));
        m_window->show();
        // Keyboard focus and window shortcuts work only in the active window, so the tests must
        // not begin until activation has really happened.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Deletes the window together with its children; the next init assigns the member pointers
    // anew.
    void cleanup() { m_window.reset(); }

    void typesClicksAndReadsLikeAUser()
    {
        // The callback supplies the answer to the "route" command. Most other tests pass an empty
        // one because they do not look at the route.
        AutomationHook hook([] { return QStringLiteral("/welcome"); });
        // These requests go through handle without pumping the loop, so typing and clicking must
        // have taken full effect when handle returns. Using run here would hide a change that made
        // them late.
        QVERIFY(hook.handle({{"cmd", "type"}, {"name", "username"}, {"text", "alice"}}).value("ok").toBool());
        QCOMPARE(m_label->text(), QStringLiteral("edited:alice")); // edit signals ran
        QVERIFY(hook.handle({{"cmd", "type"}, {"name", "username"}, {"text", "bob"}}).value("ok").toBool());
        QCOMPARE(m_edit->text(), QStringLiteral("bob")); // replaces by default
        QVERIFY(hook.handle({{"cmd", "click"}, {"label", "Go ahead"}}).value("ok").toBool());
        const QJsonObject read = hook.handle({{"cmd", "read"}, {"name", "echo"}});
        // The clicked handler copies the edit's text, so "clicked:bob" shows at once that the
        // label led to the right button and that "bob" had replaced "alice".
        QCOMPARE(read.value("text").toString(), QStringLiteral("clicked:bob"));
        QCOMPARE(read.value("type").toString(), QStringLiteral("QLabel"));
        QCOMPARE(hook.handle({{"cmd", "route"}}).value("route").toString(), QStringLiteral("/welcome"));

        QStringList listed;
        for (const QJsonValue &widget : hook.handle({{"cmd", "list"}}).value("widgets").toArray())
            listed << widget.toObject().value("name").toString();
        listed.sort();
        for (const char *name : {"echo", "go", "username", "pad", "players", "scroller"})
            QVERIFY2(listed.contains(QLatin1String(name)), name);
        // Without visibleOnly in the request, the list leaves hidden widgets out.
        QVERIFY(!listed.contains(QStringLiteral("later")));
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
        // The path is absolute and names an existing file, the running test program, so the
        // missing dialog is the only thing left to refuse.
        QTest::newRow("file chosen with no dialog open")
            << QJsonObject{{"cmd", "chooseFile"}, {"path", QCoreApplication::applicationFilePath()}};
        // clang-format on
    }

    void refusesWhatAUserCouldNotDo()
    {
        QFETCH(QJsonObject, request);
        AutomationHook hook({});
        const QJsonObject reply = hook.handle(request);
        // The default of true makes a reply without a boolean "ok" fail here, so a refusal has to
        // be stated and not just implied by silence.
        QCOMPARE(reply.value("ok").toBool(true), false);
        QVERIFY(!reply.value("error").toString().isEmpty());
        // The label starts as "none" and changes on any edit or click, so this catches a request
        // that was refused but still acted on.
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
        // A native dialog is not made of Qt widgets; without this option the search for
        // "fileNameEdit" below would find nothing to focus.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // open() shows the dialog modally and returns at once, unlike exec(), so the test can go
        // on sending requests while it is up.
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
        // The requests cover a path that is absent, a number, empty, relative, missing on disk, or
        // a folder. The same hook then has to accept the good path, so a refusal must not leave it
        // in a state that blocks later requests.
        for (const QJsonObject &request : malformed) {
            const QJsonObject reply = hook.handle(request);
            QVERIFY2(!reply.value("ok").toBool(true), qPrintable(QJsonDocument(request).toJson()));
            QVERIFY(!reply.value("error").toString().isEmpty());
        }
        // A refused path must neither close the dialog nor finish it, or the valid request below
        // would have nothing to answer.
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.count(), 0);

        QVERIFY(hook.handle({{"cmd", "chooseFile"}, {"path", picture}}).value("ok").toBool());
        // Checked with no pumping in between: the dialog has finished, once, by the time handle
        // returns.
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
        // These flags amount to mode 0755: others can read and enter the folder, though not write
        // to it, and that is already enough for listen to refuse.
        QVERIFY(QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QString path = folder + QStringLiteral("/hook.sock");
        AutomationHook open({});
        QString error;
        QVERIFY(!open.listen(path, &error));
        QVERIFY2(error.contains(QStringLiteral("0700")), qPrintable(error));
        // The refusal must come before the socket is created, so nothing is left at the path for
        // others to connect to.
        QVERIFY(!QFile::exists(path));

        // Same folder and path, now with mode 0700, so the permissions are the only difference
        // between the refusal and the success.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        AutomationHook closed({});
        QVERIFY2(closed.listen(path, &error), qPrintable(error));
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
        // Two requests in one write check that the server splits its input at newlines and answers
        // each line. The second is not JSON and must get its own error reply without the
        // connection being dropped.
        client.write("{\"cmd\":\"read\",\"name\":\"echo\",\"id\":7}\nnot json\n");
        // Server and client share this thread, so the server can answer only while the event loop
        // runs. QTRY_VERIFY runs it between attempts; a plain check would fail.
        QTRY_VERIFY(client.canReadLine());
        const QJsonObject reply = QJsonDocument::fromJson(client.readLine()).object();
        // The request's "id" comes back in the reply, which lets a client match answers to
        // questions.
        QCOMPARE(reply.value("id").toInt(), 7);
        QCOMPARE(reply.value("text").toString(), QStringLiteral("none"));
        QTRY_VERIFY(client.canReadLine());
        QCOMPARE(QJsonDocument::fromJson(client.readLine()).object().value("ok").toBool(true), false);
    }

    // Keys go where the keyboard is, through the window: shortcuts fire, Tab moves the focus.
    void pressesKeysWithModifiers()
    {
        AutomationHook hook({});
        int refreshes = 0;
        // The shortcut belongs to the window and not to the pad, so it fires only if the key press
        // takes the normal path through the window's shortcut handling.
        auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), m_window.get());
        connect(refresh, &QShortcut::activated, this, [&refreshes] { ++refreshes; });
        // Naming the pad must also leave the keyboard focus there: the requests after this loop
        // carry no name and start from wherever the focus is.
        for (const char *key : {"Enter", "Shift+Enter", "Escape", "Up", "Down", "Left", "Right", "Delete", "Ctrl+A"})
            QVERIFY(run(hook, {{"cmd", "key"}, {"key", key}, {"name", "pad"}}).value("ok").toBool());
        QCOMPARE(m_recorder->keys,
                 (QStringList{"Return", "Shift+Return", "Esc", "Up", "Down", "Left", "Right", "Del", "Ctrl+A"}));
        QVERIFY(run(hook, {{"cmd", "key"}, {"key", "F5"}}).value("ok").toBool());
        // Exactly one activation: a key delivered both to the window and to the focused widget
        // would count twice.
        QCOMPARE(refreshes, 1);
        // Tab and Shift+Tab from the pad: to the next field and back.
        QVERIFY(run(hook, {{"cmd", "key"}, {"key", "Tab"}}).value("ok").toBool());
        QVERIFY(m_next->hasFocus());
        QVERIFY(run(hook, {{"cmd", "key"}, {"key", "Shift+Tab"}}).value("ok").toBool());
        QVERIFY(m_recorder->hasFocus());
    }

    // A journey that tabs to a field reads where the keyboard is and types there.
    void typesWhereTheKeyboardIs()
    {
        AutomationHook hook({});
        m_next->setText(QStringLiteral("ab"));
        m_recorder->setFocus();
        QVERIFY(run(hook, {{"cmd", "key"}, {"key", "Tab"}}).value("ok").toBool());
        const QJsonObject focused = hook.handle({{"cmd", "focus"}});
        QVERIFY(focused.value("ok").toBool());
        QCOMPARE(focused.value("name").toString(), QStringLiteral("next"));
        QCOMPARE(focused.value("within").toString(), QStringLiteral("next"));
        // Tabbing into a line edit selects its whole text, so typing would replace "ab". Clearing
        // the selection and moving the cursor to the end makes "cd" append, giving "abcd". Without
        // a name, the hook types at the cursor rather than replacing the text as it does for a
        // named field.
        m_next->deselect();
        m_next->end(false);
        QVERIFY(hook.handle({{"cmd", "type"}, {"text", "cd"}}).value("ok").toBool());
        QCOMPARE(m_next->text(), QStringLiteral("abcd"));
        // The first edit must stay empty, which rules out a hook that falls back to some other
        // field when no name is given.
        QCOMPARE(m_edit->text(), QString());

        // An editor without a name of its own is named by the widget around it.
        auto *box = new QWidget(m_window.get());
        box->setObjectName(QStringLiteral("box"));
        // Left without an object name on purpose: the reply's "name" is then empty, and "within"
        // comes from the nearest named widget around it. For a field with its own name, both are
        // the same.
        auto *inner = new QLineEdit(box);
        box->show();
        inner->setFocus();
        QTRY_VERIFY(inner->hasFocus());
        const QJsonObject within = hook.handle({{"cmd", "focus"}});
        QCOMPARE(within.value("name").toString(), QString());
        QCOMPARE(within.value("within").toString(), QStringLiteral("box"));
    }

    // Which control has the keyboard, as a reader names it: a button by its accessible name, a
    // list by its current row; nothing when no widget has it.
    void tellsWhereTheKeyboardIs()
    {
        AutomationHook hook({});
        m_window->findChild<QPushButton *>(QStringLiteral("go"))->setFocus(Qt::TabFocusReason);
        QJsonObject reply = run(hook, {{"cmd", "focus"}});
        QVERIFY(reply.value("focused").toBool());
        QCOMPARE(reply.value("name").toString(), QStringLiteral("go"));
        QCOMPARE(reply.value("accessibleName").toString(), QStringLiteral("Go ahead"));
        const QJsonObject rect = reply.value("rect").toObject();
        QVERIFY(rect.value("width").toInt() > 0 && rect.value("height").toInt() > 0);
        m_list->setFocus(Qt::TabFocusReason);
        // The list's accessible name in the reply comes from its current row, so the row is set
        // before asking. Row 1 has separate accessible text, and that is what is expected instead
        // of "Ben".
        m_list->setCurrentRow(1);
        reply = run(hook, {{"cmd", "focus"}});
        QCOMPARE(reply.value("name").toString(), QStringLiteral("players"));
        QCOMPARE(reply.value("accessibleName").toString(), QStringLiteral("Ben, online"));
        m_list->clearFocus();
        reply = run(hook, {{"cmd", "focus"}});
        // Having no focus is a valid answer and not an error: "ok" stays true and only "focused"
        // is false.
        QVERIFY(reply.value("ok").toBool());
        QVERIFY(!reply.value("focused").toBool());
    }

    void refusesMalformedKeys_data()
    {
        QTest::addColumn<QJsonObject>("request");
        // clang-format off
        QTest::newRow("no key") << QJsonObject{{"cmd", "key"}};
        QTest::newRow("key not a string") << QJsonObject{{"cmd", "key"}, {"key", 13}};
        QTest::newRow("empty key") << QJsonObject{{"cmd", "key"}, {"key", ""}};
        // Qt itself knows F13, so this row pins down that the hook accepts a narrower set of keys
        // than Qt does.
        QTest::newRow("unknown key") << QJsonObject{{"cmd", "key"}, {"key", "F13"}};
        QTest::newRow("unknown modifier") << QJsonObject{{"cmd", "key"}, {"key", "Hyper+Enter"}};
        QTest::newRow("modifier twice") << QJsonObject{{"cmd", "key"}, {"key", "Shift+Shift+Enter"}};
        QTest::newRow("modifier alone") << QJsonObject{{"cmd", "key"}, {"key", "Shift+"}};
        // Order counts: modifiers come first and the last part must be a key, so the same two
        // words that work as "Shift+Enter" are refused when swapped.
        QTest::newRow("key before modifier") << QJsonObject{{"cmd", "key"}, {"key", "Enter+Shift"}};
        QTest::newRow("unknown widget") << QJsonObject{{"cmd", "key"}, {"key", "Enter"}, {"name", "nothing"}};
        QTest::newRow("hidden widget") << QJsonObject{{"cmd", "key"}, {"key", "Enter"}, {"name", "later"}};
        QTest::newRow("name not a string") << QJsonObject{{"cmd", "key"}, {"key", "Enter"}, {"name", 4}};
        // clang-format on
    }

    // QFETCH reads from whichever data row is current, so the shared helper can fetch "request" on
    // behalf of this test.
    void refusesMalformedKeys() { refusesQuietly(); }

    // Right click opens the context menu, a double click is one, hover enters, drag presses, moves, releases.
    void clicksHoversAndDragsWithTheMouse()
    {
        AutomationHook hook({});
        QVERIFY(run(hook, {{"cmd", "click"}, {"name", "pad"}, {"button", "right"}}).value("ok").toBool());
        QCOMPARE(m_recorder->contextMenus, 1);
        // The right click is recorded as mouse input too; clearing it leaves only the double click
        // for the next check.
        m_recorder->mouse.clear();
        QVERIFY(
            run(hook, {{"cmd", "click"}, {"name", "pad"}, {"at", QJsonObject{{"x", 10}, {"y", 20}}}, {"double", true}})
                .value("ok")
                .toBool());
        // Looks for the one entry instead of comparing the whole list, because a double click also
        // brings ordinary presses and releases with it. The 10,20 shows that "at" is measured from
        // the pad's own corner.
        QVERIFY2(m_recorder->mouse.contains(QStringLiteral("double 1 10,20")),
                 qPrintable(m_recorder->mouse.join(u';')));
        QVERIFY(m_recorder->entered);

        m_recorder->mouse.clear();
        QVERIFY(run(hook,
                    {{"cmd", "drag"},
                     {"name", "pad"},
                     {"at", QJsonObject{{"x", 10}, {"y", 10}}},
                     {"to", QJsonObject{{"name", "pad"}, {"at", QJsonObject{{"x", 110}, {"y", 60}}}}},
                     {"steps", 4}})
                    .value("ok")
                    .toBool());
        // The way from 10,10 to 110,60 in 4 steps advances by 25 and 12.5. The y values are 22.5,
        // 35, 47.5 and 60, with halves rounded up to 23 and 48. The last move already lies on the
        // target, so the release happens where the pointer is.
        QCOMPARE(m_recorder->mouse,
                 (QStringList{"press 1 10,10", "move 0 35,23", "move 0 60,35", "move 0 85,48", "move 0 110,60",
                              "release 1 110,60"}));

        bool hovered = false;
        auto *go = m_window->findChild<QPushButton *>(QStringLiteral("go"));
        // Qt sends HoverEnter only to widgets with this attribute. Setting it here keeps the test
        // from depending on whether the current style does so for buttons.
        go->setAttribute(Qt::WA_Hover);
        struct HoverFilter : QObject {
            bool *seen;
            explicit HoverFilter(bool *flag)
                : seen(flag)
            {
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::HoverEnter)
                    *seen = true;
                // Returning false lets the event continue to the button, so the filter watches
                // without changing what happens.
                return false;
            }
        } filter(&hovered);
        go->installEventFilter(&filter);
        QVERIFY(run(hook, {{"cmd", "hover"}, {"label", "Go ahead"}}).value("ok").toBool());
        QVERIFY(hovered);
        go->removeEventFilter(&filter);
    }

    void refusesMalformedMouseInput_data()
    {
        QTest::addColumn<QJsonObject>("request");
        // A valid target, so that the rows using it with a wrong "steps" can be refused only
        // because of the steps.
        const QJsonObject toPad{{"name", "pad"}};
        // clang-format off
        QTest::newRow("unknown button") << QJsonObject{{"cmd", "click"}, {"name", "pad"}, {"button", "sideways"}};
        QTest::newRow("button not a string") << QJsonObject{{"cmd", "click"}, {"name", "pad"}, {"button", 2}};
        QTest::newRow("double not a flag") << QJsonObject{{"cmd", "click"}, {"name", "pad"}, {"double", "yes"}};
        QTest::newRow("at not an object") << QJsonObject{{"cmd", "click"}, {"name", "pad"}, {"at", 5}};
        QTest::newRow("at in fractions") << QJsonObject{{"cmd", "click"}, {"name", "pad"}, {"at", QJsonObject{{"x", 1.5}, {"y", 2}}}};
        QTest::newRow("at without y") << QJsonObject{{"cmd", "hover"}, {"name", "pad"}, {"at", QJsonObject{{"x", 1}}}};
        // A point outside the named widget is refused rather than clamped, so the pointer cannot
        // end up over a neighbour.
        QTest::newRow("at outside") << QJsonObject{{"cmd", "hover"}, {"name", "pad"}, {"at", QJsonObject{{"x", 5000}, {"y", 1}}}};
        QTest::newRow("row of no item view") << QJsonObject{{"cmd", "click"}, {"name", "pad"}, {"row", 0}};
        QTest::newRow("hover on nothing") << QJsonObject{{"cmd", "hover"}};
        QTest::newRow("hover on hidden") << QJsonObject{{"cmd", "hover"}, {"name", "later"}};
        QTest::newRow("drag without to") << QJsonObject{{"cmd", "drag"}, {"name", "pad"}};
        QTest::newRow("drag to a text") << QJsonObject{{"cmd", "drag"}, {"name", "pad"}, {"to", "pad"}};
        QTest::newRow("drag to nothing") << QJsonObject{{"cmd", "drag"}, {"name", "pad"}, {"to", QJsonObject{{"name", "nothing"}}}};
        QTest::newRow("drag in no steps") << QJsonObject{{"cmd", "drag"}, {"name", "pad"}, {"to", toPad}, {"steps", 0}};
        QTest::newRow("drag in too many steps") << QJsonObject{{"cmd", "drag"}, {"name", "pad"}, {"to", toPad}, {"steps", 1000}};
        QTest::newRow("drag in a text of steps") << QJsonObject{{"cmd", "drag"}, {"name", "pad"}, {"to", toPad}, {"steps", "4"}};
        // clang-format on
    }

    void refusesMalformedMouseInput() { refusesQuietly(); }

    void scrollsWithTheWheel()
    {
        AutomationHook hook({});
        QScrollBar *bar = m_scroll->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // Over the content, which passes the wheel up to its scroll area as the window system's would be.
        QVERIFY(run(hook, {{"cmd", "wheel"}, {"name", "scroller"}, {"dy", -3}}).value("ok").toBool());
        const int down = bar->value();
        QVERIFY(down > 0);
        QVERIFY(run(hook, {{"cmd", "wheel"}, {"name", "scroller"}, {"dy", 1}}).value("ok").toBool());
        // Only the direction is compared. How far one notch scrolls depends on the style and the
        // desktop's settings, so fixed values would make the test fragile.
        QVERIFY(bar->value() < down);
    }

    void refusesMalformedWheels_data()
    {
        QTest::addColumn<QJsonObject>("request");
        // clang-format off
        QTest::newRow("no notches") << QJsonObject{{"cmd", "wheel"}, {"name", "scroller"}};
        // Both directions are given and valid as numbers, but together they ask for no movement,
        // which is refused instead of being reported as a success.
        QTest::newRow("zero notches") << QJsonObject{{"cmd", "wheel"}, {"name", "scroller"}, {"dy", 0}, {"dx", 0}};
        QTest::newRow("fractional notches") << QJsonObject{{"cmd", "wheel"}, {"name", "scroller"}, {"dy", 1.5}};
        QTest::newRow("too many notches") << QJsonObject{{"cmd", "wheel"}, {"name", "scroller"}, {"dy", 1000}};
        QTest::newRow("notches as text") << QJsonObject{{"cmd", "wheel"}, {"name", "scroller"}, {"dy", "3"}};
        QTest::newRow("no widget") << QJsonObject{{"cmd", "wheel"}, {"dy", 1}};
        // clang-format on
    }

    void refusesMalformedWheels()
    {
        // A failing check inside the helper returns from the helper only, so the check below still
        // runs; the test is marked as failed either way.
        refusesQuietly();
        QCOMPARE(m_scroll->verticalScrollBar()->value(), 0);
    }

    // Rows as a screen reader reads them; opened by their text or index; clicked where they are.
    void readsAndActivatesRowsOfItemViews()
    {
        AutomationHook hook({});
        QStringList opened;
        // Activation and clicks are recorded in separate lists so that the two ways of reaching a
        // row can be told apart. Both store the display text, hence "Ben" even when the row was
        // asked for as "Ben, online".
        connect(m_list, &QAbstractItemView::activated, this,
                [&opened](const QModelIndex &index) { opened << index.data().toString(); });
        QStringList clicked;
        connect(m_list, &QAbstractItemView::clicked, this,
                [&clicked](const QModelIndex &index) { clicked << index.data().toString(); });

        const QJsonObject listed = hook.handle({{"cmd", "rows"}, {"name", "players"}});
        QCOMPARE(listed.value("total").toInt(), 3);
        QStringList texts;
        for (const QJsonValue &row : listed.value("rows").toArray())
            texts << row.toObject().value("text").toString();
        QCOMPARE(texts, (QStringList{"Ana", "Ben, online", "Cleo"}));
        // Asking for 5 rows from row 2 of 3 gives just the one that is left: a count beyond the
        // end is cut short, not refused. The row's "index" is its position in the whole list and
        // not in the page.
        const QJsonObject page = hook.handle({{"cmd", "rows"}, {"name", "players"}, {"first", 2}, {"count", 5}});
        QCOMPARE(page.value("rows").toArray().size(), 1);
        QCOMPARE(page.value("rows").toArray().first().toObject().value("index").toInt(), 2);

        QVERIFY(run(hook, {{"cmd", "activateRow"}, {"name", "players"}, {"row", "Ben, online"}}).value("ok").toBool());
        QVERIFY(run(hook, {{"cmd", "activateRow"}, {"name", "players"}, {"row", 2}}).value("ok").toBool());
        // Compared before the click further down, because some styles also activate a row on a
        // single click, which would add an entry.
        QCOMPARE(opened, (QStringList{"Ben", "Cleo"}));
        const QJsonObject current = hook.handle({{"cmd", "rows"}, {"name", "players"}});
        // Activating a row also makes it the current one, here the row at index 2.
        QVERIFY(current.value("rows").toArray().at(2).toObject().value("current").toBool());

        QVERIFY(run(hook, {{"cmd", "click"}, {"name", "players"}, {"row", "Ana"}}).value("ok").toBool());
        // Only "Ana" is present, so the two earlier activateRow requests did not go through a
        // click.
        QCOMPARE(clicked, QStringList{"Ana"});
        QVERIFY(m_list->item(0)->isSelected());
    }

    void refusesMalformedRows_data()
    {
        QTest::addColumn<QJsonObject>("request");
        // clang-format off
        QTest::newRow("rows of no item view") << QJsonObject{{"cmd", "rows"}, {"name", "pad"}};
        QTest::newRow("rows of nothing") << QJsonObject{{"cmd", "rows"}};
        QTest::newRow("negative first") << QJsonObject{{"cmd", "rows"}, {"name", "players"}, {"first", -1}};
        QTest::newRow("no count") << QJsonObject{{"cmd", "rows"}, {"name", "players"}, {"count", 0}};
        QTest::newRow("count past the ceiling") << QJsonObject{{"cmd", "rows"}, {"name", "players"}, {"count", 501}};
        QTest::newRow("first as text") << QJsonObject{{"cmd", "rows"}, {"name", "players"}, {"first", "1"}};
        QTest::newRow("activate without a row") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}};
        // With three rows the last index is 2, so 3 is the first one past the end.
        QTest::newRow("row past the end") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}, {"row", 3}};
        QTest::newRow("negative row") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}, {"row", -1}};
        QTest::newRow("fractional row") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}, {"row", 1.5}};
        QTest::newRow("row by unknown text") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}, {"row", "Dora"}};
        QTest::newRow("row as a flag") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}, {"row", true}};
        QTest::newRow("empty row text") << QJsonObject{{"cmd", "activateRow"}, {"name", "players"}, {"row", ""}};
        // Row 0 exists and the point is well formed, so each would do alone. Together they name
        // two places to click, and the request is refused instead of one of them winning.
        QTest::newRow("row and at") << QJsonObject{{"cmd", "click"}, {"name", "players"}, {"row", 0}, {"at", QJsonObject{{"x", 1}, {"y", 1}}}};
        // clang-format on
    }

    void refusesMalformedRows()
    {
        refusesQuietly();
        // A new list has no current row. It must still have none, or a refused request has moved
        // the selection's starting point.
        QVERIFY(!m_list->currentIndex().isValid());
    }

    // Read and list never give a password field's text: hidden, shown while edited, or revealed.
    void neverTellsAPassword()
    {
        AutomationHook hook({});
        auto *eye = m_window->findChild<QAbstractButton *>(QStringLiteral("password_visibility"));
        QVERIFY(eye);
        eye->click(); // revealed: the edit shows the text now
        // Makes sure that the reveal worked. The edit's echo mode is now that of an ordinary
        // field, so the hook has to recognise a password field by something other than the current
        // mode.
        QCOMPARE(m_password->lineEdit()->echoMode(), QLineEdit::Normal);
        for (const char *name : {"secret", "password_edit"}) {
            const QJsonObject read = hook.handle({{"cmd", "read"}, {"name", name}});
            // The read succeeds with an empty text and a "password" flag, so a caller can tell a
            // withheld text from an empty field or a failed request.
            QVERIFY(read.value("ok").toBool());
            QCOMPARE(read.value("text").toString(), QString());
            QVERIFY(read.value("password").toBool());
        }
        // visibleOnly false widens the list to hidden widgets. Searching the whole serialized
        // reply catches the text under whatever key it might appear.
        const QByteArray listed = QJsonDocument(hook.handle({{"cmd", "list"}, {"visibleOnly", false}})).toJson();
        QVERIFY(!listed.contains("hunter22"));
        QVERIFY(!listed.contains("s3cret-pass"));
        // Without this, the two checks above would also pass if the list had simply left the
        // password field out.
        QVERIFY(listed.contains("password_edit"));
        // Typing into one stays possible.
        QVERIFY(hook.handle({{"cmd", "type"}, {"name", "secret"}, {"text", "other-one"}}).value("ok").toBool());
        QCOMPARE(m_secret->text(), QStringLiteral("other-one"));
    }

    void tellsAndClosesTheWindow()
    {
        AutomationHook hook({});
        // The named widget only serves to find its window: "go" is a button, and the reply
        // describes the top-level window around it.
        QJsonObject state = hook.handle({{"cmd", "window"}, {"name", "go"}});
        QCOMPARE(state.value("name").toString(), QStringLiteral("window"));
        QVERIFY(state.value("visible").toBool());
        QVERIFY(state.value("active").toBool());
        QVERIFY(!state.value("minimized").toBool());
        QVERIFY(run(hook, {{"cmd", "close"}, {"name", "go"}}).value("ok").toBool());
        // Closing hides the window but does not delete it, so m_window can still be asked here and
        // is freed in cleanup.
        QVERIFY(!m_window->isVisible());
        // With no window showing and no name given there is nothing to describe, so the request
        // fails instead of returning an empty state.
        QVERIFY(!hook.handle({{"cmd", "window"}}).value("ok").toBool(true));
        QVERIFY(!hook.handle({{"cmd", "close"}, {"name", "nothing"}}).value("ok").toBool(true));
    }

    void readsTheClipboard()
    {
        AutomationHook hook({});
        QGuiApplication::clipboard()->setText(QStringLiteral("100.64.0.5"));
        const QJsonObject reply = hook.handle({{"cmd", "clipboard"}});
        QVERIFY(reply.value("ok").toBool());
        QCOMPARE(reply.value("text").toString(), QStringLiteral("100.64.0.5"));
    }

    // A second start naming the running one's socket leaves it alone; a socket nobody listens on goes.
    void leavesARunningInstancesSocketAlone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("hook"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString path = folder + QStringLiteral("/hook.sock");
        // Held by pointer so that it can be destroyed halfway through the test, while the other
        // hooks live until the end.
        auto first = std::make_unique<AutomationHook>(std::function<QString()>{});
        QString error;
        QVERIFY2(first->listen(path, &error), qPrintable(error));
        AutomationHook second({});
        QVERIFY(!second.listen(path, &error));
        QVERIFY2(error.contains(QStringLiteral("another instance")), qPrintable(error));
        // Being refused is not enough: the second hook must not have removed or replaced the
        // socket file on the way, so a client connects to the first one and gets an answer.
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
        client.write("{\"cmd\":\"route\"}\n");
        QTRY_VERIFY(client.canReadLine());
        QVERIFY(QJsonDocument::fromJson(client.readLine()).object().value("ok").toBool());
        client.disconnectFromServer();

        // Left by an instance that was killed: nobody listens, so it is taken over.
        first.reset();
        // An orderly shutdown removes the socket file, so the stale one needed next has to be made
        // by hand.
        QVERIFY(!QFile::exists(path));
        // Binding a raw socket creates the file, and closing the descriptor does not remove it.
        // That is the state a killed process leaves: a socket file that refuses connections.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The braces zero the whole structure, so the path copied in without its terminator still
        // ends in a null byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(path));
        AutomationHook third({});
        QVERIFY2(third.listen(path, &error), qPrintable(error));
        // A plain file in its place is no socket and is not removed.
        const QString file = folder + QStringLiteral("/plain.sock");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        AutomationHook fourth({});
        // The folder is private and nobody listens here, so the refusal rests on the file's type
        // alone. Removing it as if it were a stale socket would destroy someone's data.
        QVERIFY(!fourth.listen(file, &error));
        QVERIFY2(error.contains(QStringLiteral("not a socket")), qPrintable(error));
        QVERIFY(QFile::exists(file));
    }

    void isNotThereWithoutItsVariable()
    {
        // Cleared explicitly, since the environment the tests are started from may have it set.
        // startFromEnvironment must then create nothing and return null.
        qunsetenv(AutomationHook::socketVariable);
        QCOMPARE(AutomationHook::startFromEnvironment(this), nullptr);
    }

private:
    // The data row's request is refused with an error, and nothing reached the window.
    void refusesQuietly()
    {
        QFETCH(QJsonObject, request);
        AutomationHook hook({});
        // Goes through run so that input queued in spite of the refusal would have reached the pad
        // before the checks below; with handle alone it would arrive too late to be noticed.
        const QJsonObject reply = run(hook, request);
        QCOMPARE(reply.value("ok").toBool(true), false);
        QVERIFY(!reply.value("error").toString().isEmpty());
        QCOMPARE(m_recorder->keys, QStringList());
        QCOMPARE(m_recorder->mouse, QStringList());
        QCOMPARE(m_recorder->contextMenus, 0);
    }

    std::unique_ptr<QWidget> m_window;
    // This and the pointers below belong to m_window through Qt's parent-child ownership; do not
    // delete them or use them after cleanup.
    InputRecorder *m_recorder = nullptr;
    QLineEdit *m_next = nullptr;
    QListWidget *m_list = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_secret = nullptr;
    FormTextInput *m_password = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_label = nullptr;
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAutomationHook)
#include "test_automation_hook.moc"
