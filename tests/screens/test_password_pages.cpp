/*
 * Drives the recover-password and reset-password pages against a fake REST server and checks what
 * they show, send and store. A test queues scripted replies on the server, acts on the page
 * through its widgets, lets the event loop deliver the reply, then reads the widgets, the recorded
 * requests, the Recorder and the secure store. The reset page asks for the user as it opens, so
 * that reply has to be queued before the page exists. Delayed navigation is held by the Recorder
 * until runDelayed() is called, so a test checks the requested delay without waiting for it.
 */
#include "auth_page_kit.h"

#include "components/buttons/submit_button.h"
#include "components/media/network_avatar.h"
#include "components/text/plain_text.h"
#include "screens/auth/new_password_form.h"
#include "screens/auth/recover_password_page.h"
#include "screens/auth/reset_password_page.h"

#include "platform/network_image_cache.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace authkit;
using namespace std::chrono_literals;

namespace {

// The reply to the token check. The name "Ana" is what the tests look for in the heading and in
// the avatar's accessible name; the default empty image leaves the avatar without a picture to
// load.
QJsonObject user(const QString &image = {})
{
    return QJsonObject{{"_id", "user-7"},
                       {"name", "Ana"},
                       {"username", "ana1"},
                       {"email", "ana@example.com"},
                       {"platforms", QJsonArray{4}},
                       {"image", image},
                       {"thumb", ""},
                       {"notifications", 0}};
}

QByteArray pngPicture()
{
    QImage image(240, 160, QImage::Format_ARGB32);
    // A new QImage starts with uninitialised pixels, so they are filled before encoding.
    image.fill(QColor(30, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file suffix to derive it from.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestPasswordPages : public QObject
{
    Q_OBJECT

private:
    FakeRestServer m_server;
    // Shared with the page through its context, so a test can read the token and user id the page
    // saved.
    std::shared_ptr<kit::MemorySecureStore> m_store;
    // Pages write their toasts, errors, delayed calls and navigations here. They are locals of the
    // tests, so they are gone before init() replaces the recorder.
    std::unique_ptr<Recorder> m_recorder;

    // Queues the reply to the token check before building the page, and returns without waiting
    // for it: the page may still be in the checking state. The caller owns the page.
    std::unique_ptr<ResetPasswordPage> openResetPage(const ScriptedReply &check)
    {
        m_server.enqueue(check);
        auto page
            = std::make_unique<ResetPasswordPage>(makeContext(*m_recorder, m_store), QStringLiteral("link-token"));
        page->resize(1280, 800);
        showPage(page.get());
        return page;
    }

    std::unique_ptr<ResetPasswordPage> openLoadedResetPage()
    {
        auto page = openResetPage(ScriptedReply::json(user()));
        // On failure QTRY_COMPARE executes a bare return, which a function returning a pointer
        // cannot contain; the lambda takes it instead. A failure is still recorded, but the page
        // is returned all the same.
        [&] { QTRY_COMPARE(page->checkState(), ResetPasswordPage::CheckState::loaded); }();
        return page;
    }

    // Adds to whatever the field already holds and does not wait for a reply. Callers queue the
    // reply first and then watch busy() or the recorder.
    void submitNewPassword(QWidget *page, const QString &password)
    {
        type(page, QStringLiteral("password"), password);
        QTest::mouseClick(find<SubmitButton>(page, QStringLiteral("update_password")), Qt::LeftButton);
    }

private slots:
    void initTestCase() { setUpApplication(m_server); }

    // QtTest runs this before each test function. The new store and recorder keep a token or toast
    // of one test from satisfying the checks of the next.
    void init()
    {
        resetServer(m_server);
        m_store = std::make_shared<kit::MemorySecureStore>();
        m_recorder = std::make_unique<Recorder>();
    }

    void recoveryMailIsSentAndTheFieldEmptied()
    {
        RecoverPasswordPage page(makeContext(*m_recorder, m_store));
        page.resize(1280, 800);
        showPage(&page);
        // Validation waits for the focus to leave the field.
        type(&page, QStringLiteral("email"), QString());
        QCOMPARE(input(&page, QStringLiteral("email"))->errorText(), QString());
        // Moving the focus to the button is what triggers the check; the field is still empty, so
        // the error appears only now.
        find<SubmitButton>(&page, QStringLiteral("recover_submit"))->setFocus();
        QCOMPARE(input(&page, QStringLiteral("email"))->errorText(), QStringLiteral("Invalid email address"));

        m_server.enqueue(ScriptedReply::json(QJsonObject{{"message", "sent"}}));
        type(&page, QStringLiteral("email"), QStringLiteral("ana@example.com"));
        QTest::keyClick(edit(&page, QStringLiteral("email")), Qt::Key_Return);
        auto *submit = find<SubmitButton>(&page, QStringLiteral("recover_submit"));
        // Checked at once, before events run: if Return had started nothing, the wait on the next
        // line would pass immediately and prove nothing.
        QVERIFY(submit->loading());
        QTRY_VERIFY(!submit->loading());
        QCOMPARE(m_server.lastRequest().json().toObject().value("email").toString(), QStringLiteral("ana@example.com"));
        QCOMPARE(m_recorder->toasts.size(), 1);
        QCOMPARE(m_recorder->toasts.first().title, QStringLiteral("Email sended!"));
        QCOMPARE(m_recorder->toasts.first().duration, 5000ms);
        QCOMPARE(edit(&page, QStringLiteral("email"))->text(), QString());
    }

    void recoveryRefusalsAndFailures()
    {
        RecoverPasswordPage page(makeContext(*m_recorder, m_store));
        showPage(&page);
        auto *submit = find<SubmitButton>(&page, QStringLiteral("recover_submit"));
        // This refusal is marked by the error key in the body. It goes to responseErrors, not to a
        // toast.
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"error", true}, {"message", "USER_NOT_FOUND"}}));
        type(&page, QStringLiteral("email"), QStringLiteral("ana@example.com"));
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_VERIFY(!submit->loading());
        QCOMPARE(m_recorder->responseErrors.size(), 1);
        // Only success empties the field. The address stays after a refusal, and the second click
        // below sends it again without typing.
        QCOMPARE(edit(&page, QStringLiteral("email"))->text(), QStringLiteral("ana@example.com"));

        // Drops whatever is sent from here on, so the outcome does not depend on how many attempts
        // the network layer makes.
        m_server.replyAlways(ScriptedReply::dropped());
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_VERIFY(!submit->loading());
        // One toast in total: the refusal above added none, the lost connection added this one.
        QCOMPARE(m_recorder->toasts.size(), 1);
        QCOMPARE(m_recorder->toasts.first().kind, AuthToastKind::error);
        QVERIFY(!m_recorder->toasts.first().title.isEmpty());
    }

    // Follows a refused token from checking to failed and on to the redirect. The page gets the
    // token in its constructor and sends it as the bearer header.
    void badTokenShowsTheFailureAndRedirects()
    {
        auto page = openResetPage(ScriptedReply::json(QJsonObject{{"message", "MISSING_TOKEN"}}, 401));
        QCOMPARE(page->checkState(), ResetPasswordPage::CheckState::checking);
        QTRY_COMPARE(page->checkState(), ResetPasswordPage::CheckState::failed);
        QCOMPARE(m_server.lastRequest().header("authorization"), QByteArray("Bearer link-token"));
        QCOMPARE(find<PlainText>(page.get(), QStringLiteral("reset_failure_text"))->text(),
                 QStringLiteral("There was an error getting recovering password info"));
        QCOMPARE(m_recorder->delayed.size(), size_t(1));
        QCOMPARE(m_recorder->delayed.front().delay, 3000ms);
        // The redirect is only scheduled so far; runDelayed() stands in for the 3000 ms passing.
        QVERIFY(m_recorder->navigations.isEmpty());
        m_recorder->runDelayed();
        QCOMPARE(m_recorder->navigations, QStringList{"go /"});
        QCOMPARE(requestsTo(m_server, QStringLiteral("/user/info")), 1);
    }

    void avatarShowsThePictureOrTheInitial()
    {
        QTemporaryDir folder;
        NetworkImageCacheOptions options;
        options.folder = folder.path();
        // One cache serves all four pages below, which is what lets the last one reuse the first
        // one's download.
        auto cache = std::make_shared<NetworkImageCache>(options);
        const QByteArray picture = pngPicture();
        m_server.setRouter([picture](const RecordedRequest &request) -> std::optional<ScriptedReply> {
            if (request.path == QLatin1String("/pictures/ana.png"))
                return ScriptedReply::text(picture, 200, "image/png");
            if (request.path == QLatin1String("/pictures/gone.png"))
                return ScriptedReply::text("not found", 404);
            // Leaves other paths, such as the user info request, to the queued replies.
            return std::nullopt;
        });
        struct Case {
            QString image;
            NetworkAvatar::PictureState shown;
        };
        // The last case repeats the first on purpose: case one downloads the picture, case four
        // has to show it from the cache, so the request count after the loop stays 1.
        const QList<Case> cases{
            {m_server.url() + QStringLiteral("/pictures/ana.png"), NetworkAvatar::PictureState::shown},
            {m_server.url() + QStringLiteral("/pictures/gone.png"), NetworkAvatar::PictureState::failed},
            {QString(), NetworkAvatar::PictureState::none},
            {m_server.url() + QStringLiteral("/pictures/ana.png"), NetworkAvatar::PictureState::shown},
        };
        for (const Case &entry : cases) {
            m_server.enqueue(ScriptedReply::json(user(entry.image)));
            AuthPageContext context = makeContext(*m_recorder, m_store);
            context.imageCache = [cache] { return cache; };
            ResetPasswordPage page(context, QStringLiteral("link-token"));
            showPage(&page);
            QTRY_COMPARE(page.checkState(), ResetPasswordPage::CheckState::loaded);
            auto *avatar = find<NetworkAvatar>(&page, QStringLiteral("reset_avatar"));
            QCOMPARE(avatar->accessibleName(), QStringLiteral("Ana"));
            // Polled separately from the page's state, because the picture is fetched after the
            // user info has arrived.
            QTRY_COMPARE(avatar->pictureState(), entry.shown);
        }
        // The kept file serves the next page without a second download.
        QCOMPARE(requestsTo(m_server, QStringLiteral("/pictures/ana.png")), 1);
        // The server is shared by the whole class, so the router is removed again.
        m_server.setRouter({});
    }

    void updateSignsInWithTheRepliedToken()
    {
        auto page = openLoadedResetPage();
        QCOMPARE(find<PlainText>(page.get(), QStringLiteral("reset_recovering_for"))->text(),
                 QStringLiteral("Recovering password for Ana"));
        // Five characters are refused by the form.
        submitNewPassword(page.get(), QStringLiteral("abcde"));
        QCOMPARE(requestsTo(m_server, QStringLiteral("/auth/update-password")), 0);

        m_server.enqueue(
            ScriptedReply::json(QJsonObject{{"token", "fresh-token"}, {"user", QJsonObject{{"_id", "user-7"}}}}));
        // The refused "abcde" is still in the field, so one more letter makes "abcdef", six
        // characters, which the form accepts.
        type(page.get(), QStringLiteral("password"), QStringLiteral("f"));
        QTest::mouseClick(find<SubmitButton>(page.get(), QStringLiteral("update_password")), Qt::LeftButton);
        QVERIFY(page->form()->busy());
        QTRY_COMPARE(m_recorder->toasts.size(), 1);
        const RecordedRequest update = m_server.lastRequest();
        // The update is authorised by the token from the link, while the token in the reply is the
        // one that ends up in the store.
        QCOMPARE(update.header("authorization"), QByteArray("Bearer link-token"));
        QCOMPARE(update.json().toObject().value("password").toString(), QStringLiteral("abcdef"));
        QCOMPARE(m_store->values.value("token"), QStringLiteral("fresh-token"));
        QCOMPARE(m_store->values.value("userId"), QStringLiteral("user-7"));
        QCOMPARE(m_recorder->servicesStarted, 1);
        QCOMPARE(m_recorder->toasts.first().title, QStringLiteral("Password updated successfully"));
        QVERIFY(!page->form()->busy());
        QCOMPARE(m_recorder->delayed.back().delay, 2000ms);
        QVERIFY(m_recorder->navigations.isEmpty());
        m_recorder->runDelayed();
        QCOMPARE(m_recorder->navigations, QStringList{"go /home-user"});
    }

    void refusedUpdateShowsTheServerMessage()
    {
        auto page = openLoadedResetPage();
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"statusCode", 400}, {"message", "WRONG_PASSWORD"}}, 400));
        submitNewPassword(page.get(), QStringLiteral("abcdef"));
        QTRY_VERIFY(!page->form()->busy());
        QCOMPARE(m_recorder->responseErrors.size(), 1);
        QCOMPARE(m_recorder->responseErrors.first().value("message").toString(), QStringLiteral("WRONG_PASSWORD"));
        QVERIFY(!m_store->values.contains("token"));
    }

    // A reply with neither an error nor a token must not count as success: the form stops being
    // busy, a dialog reports an unknown error, and nothing is stored.
    void replyWithoutErrorOrTokenEndsBusy()
    {
        auto page = openLoadedResetPage();
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"ok", true}}));
        submitNewPassword(page.get(), QStringLiteral("abcdef"));
        QTRY_VERIFY(!page->form()->busy());
        QCOMPARE(m_recorder->errorDialogs, QStringList{"Unknown error"});
        QVERIFY(m_recorder->toasts.isEmpty());
        QVERIFY(!m_store->values.contains("token"));
    }

    // An error key in the body is enough to take the same path as the 400 reply in
    // refusedUpdateShowsTheServerMessage().
    void updateReplyWithErrorKey()
    {
        auto page = openLoadedResetPage();
        m_server.enqueue(ScriptedReply::json(QJsonObject{{"error", true}, {"message", "MISSING_TOKEN"}}));
        submitNewPassword(page.get(), QStringLiteral("abcdef"));
        QTRY_VERIFY(!page->form()->busy());
        QCOMPARE(m_recorder->responseErrors.first().value("message").toString(), QStringLiteral("MISSING_TOKEN"));
    }
};

QTEST_MAIN(TestPasswordPages)
#include "test_password_pages.moc"
