/*
 * Checks error texts, modal dialogs, toasts and the confirm dialog against a real window, which
 * init builds anew for each test and cleanup destroys. Error codes travel from a JSON reply or an
 * exception through messageCode or failureCode to serverErrorText, and the dialog and toast
 * helpers are then checked for the text that comes out. Toast lifetimes run on a manual clock that
 * init hands to the window's overlay host, so the tests move time forward instead of waiting for
 * it. The expected texts are mostly English, which is why init sets the language first.
 */
#include "components/feedback/alert_dialog.h"
#include "components/feedback/confirm_dialog.h"
#include "components/feedback/feedback.h"
#include "components/feedback/feedback_clock.h"
#include "components/feedback/overlay_host.h"
#include "components/feedback/server_error_text.h"
#include "i18n/language_settings.h"
#include "services/service_error.h"
#include "support/await_task.h"
#include "support/manual_feedback_clock.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds a badResponse error for a POST. With data it carries a status 400 response whose body is
// that value. With nullopt it carries no response at all, which is a different case from a
// response with an unusable body, and codesOfRepliesAndFailures covers both.
HttpError httpFailure(std::optional<QJsonValue> data)
{
    std::optional<HttpResponse> response;
    if (data) {
        response = HttpResponse{};
        response->statusCode = 400;
        response->data = *data;
    }
    return HttpError(HttpFailureKind::badResponse, QStringLiteral("bad"), "POST",
                     QUrl(QStringLiteral("http://127.0.0.1/x")), response);
}

} // namespace

class TestFeedback : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Owned by the window through its parent, so it is valid only between init and cleanup.
    QLineEdit *field = nullptr;
    // Shared with the overlay host: advancing it here is what makes the toasts run out.
    std::shared_ptr<ManualFeedbackClock> clock;

    // Looked up from the current window on each call, so no reference to the host of an earlier
    // test's window is kept.
    OverlayHost &host() { return OverlayHost::of(window.get()); }

    // Returns the first alert dialog below the window that is not already closing, or null. A
    // dismissed dialog can still be a child of the window while it closes, so finding a child
    // alone would not show that a dialog is open.
    AlertDialog *openDialog() const
    {
        const auto dialogs = window->findChildren<AlertDialog *>();
        for (AlertDialog *dialog : dialogs) {
            if (!dialog->isClosing())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        // The language is shared by the whole process and serverErrorTextTable leaves it at
        // Spanish, so English has to be put back before each test.
        QCoro::waitFor(LanguageSettings::instance().setLanguage(AppLocale::en, false));
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        layout->addWidget(field);
        window->show();
        window->activateWindow();
        // A widget reports the keyboard focus only in an active window, so activation is awaited
        // before the field gets the focus. The hasFocus checks of the dialog test depend on this.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
        clock = std::make_shared<ManualFeedbackClock>();
        // Set before a test shows its first toast, so that the toasts' times are counted on the
        // manual clock.
        host().setClock(clock);
    }

    void cleanup()
    {
        window.reset();
        // deleteLater posts an event that would otherwise wait for an event loop. Sending those
        // events here keeps leftovers of one test out of the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void serverErrorTextTable()
    {
        // Pairs each code with its English text. The comparison is exact, so the spaces around a
        // line break count too, and a code with a trailing space is not trimmed but ends as the
        // unknown text.
        const std::vector<std::pair<const char *, const char *>> table{
            {"EMAIL_IN_USE", "Email in use"},
            {"USERNAME_IN_USE", "Username in use"},
            {"INVALID_CREDENTIALS", "User or password incorrect"},
            {"WRONG_PASSWORD", "Wrong password"},
            {"NETWORK_ERROR", "Network error"},
            {"NO_MATCH_FOUND", "No match found"},
            {"NO_GAME_FOUND", "No game found"},
            {"MISSING_TOKEN", "Missing authentication token"},
            {"NO_MESSAGE", "No message"},
            {"NOT_VALID_EXTENSION", "Not valid extension"},
            {"INVALID_DATE", "Invalid date"},
            {"REPORT_EXISTS", "Wait a minute \n You have reported this user"},
            {"LOADING_GAME", "Error loading game, please try again"},
            {"EMAIL_DATE_LIMIT", "You must wait at least 15 days to update your email"},
            {"IMAGE_DATA", "There is a problem with the image data \n Please, try another image"},
            {"IMAGE_TOO_LARGE", "Image too large \n Maximum size is 2MB"},
            // Codes are compared exactly; the catalog's USER_NOT_FOUND text has no code.
            {"email_in_use", "Unknown error"},
            {"USER_NOT_FOUND", "Unknown error"},
            {"", "Unknown error"},
            {"EMAIL_IN_USE ", "Unknown error"},
        };
        for (const auto &[code, english] : table)
            QCOMPARE(serverErrorText(QString::fromLatin1(code)), QString::fromUtf8(english));

        // A language change applies at the next call.
        QCoro::waitFor(LanguageSettings::instance().setLanguage(AppLocale::es, false));
        const TextCatalog &spanish = LanguageSettings::instance().currentTexts();
        QCOMPARE(serverErrorText(QStringLiteral("EMAIL_IN_USE")), spanish.errors().server().emailInUse());
        // Comparing with the current catalog alone would also pass if the language had never
        // changed, so the English text is ruled out as well.
        QVERIFY(serverErrorText(QStringLiteral("EMAIL_IN_USE")) != QStringLiteral("Email in use"));
        QCOMPARE(serverErrorText(QStringLiteral("nope")), spanish.errors().server().unknown());
    }

    void codesOfRepliesAndFailures()
    {
        QCOMPARE(messageCode(QJsonValue(QStringLiteral("EMAIL_IN_USE"))),
                 std::optional<QString>(QStringLiteral("EMAIL_IN_USE")));
        // In a list the first entry counts: of these two codes USERNAME_IN_USE is taken.
        QCOMPARE(messageCode(QJsonArray{QStringLiteral("USERNAME_IN_USE"), QStringLiteral("EMAIL_IN_USE")}),
                 std::optional<QString>(QStringLiteral("USERNAME_IN_USE")));
        // None of these gives a code: an empty list, null, undefined, a number, an object, and a
        // list that starts with a number. The last one shows that the search does not move on to
        // the text in second place.
        for (const QJsonValue &unusable :
             {QJsonValue(QJsonArray{}), QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue(3),
              QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}), QJsonValue(QJsonArray{1, QStringLiteral("X")})})
            QCOMPARE(messageCode(unusable), std::nullopt);

        // The fallback for a failure without a usable message, so that callers get a code they can
        // turn into a text.
        const QString network = QStringLiteral("NETWORK_ERROR");
        QCOMPARE(failureCode(std::make_exception_ptr(
                     httpFailure(QJsonObject{{QStringLiteral("message"), QStringLiteral("IMAGE_DATA")}}))),
                 QStringLiteral("IMAGE_DATA"));
        QCOMPARE(
            failureCode(std::make_exception_ptr(httpFailure(QJsonObject{{QStringLiteral("message"), QJsonArray{}}}))),
            network);
        // A body that is plain text has no message entry to read, even though the text itself is a
        // string.
        QCOMPARE(failureCode(std::make_exception_ptr(httpFailure(QJsonValue(QStringLiteral("Bad Gateway"))))), network);
        QCOMPARE(failureCode(std::make_exception_ptr(httpFailure(std::nullopt))), network);
        QCOMPARE(failureCode(std::make_exception_ptr(ErrorMapError(
                     QJsonObject{{QStringLiteral("message"), QJsonArray{QStringLiteral("WRONG_PASSWORD")}}}))),
                 QStringLiteral("WRONG_PASSWORD"));
        // The code comes from the exception inside the ServiceFailure, not from the outer text
        // "wrapped".
        QCOMPARE(failureCode(std::make_exception_ptr(
                     ServiceFailure(QStringLiteral("wrapped"),
                                    std::make_exception_ptr(httpFailure(
                                        QJsonObject{{QStringLiteral("message"), QStringLiteral("LOADING_GAME")}}))))),
                 QStringLiteral("LOADING_GAME"));
        // An unrelated exception type, a null exception pointer and a reply without a message all
        // end at the same fallback.
        QCOMPARE(failureCode(std::make_exception_ptr(std::runtime_error("x"))), network);
        QCOMPARE(failureCode(std::exception_ptr()), network);
        QCOMPARE(failureCode(QJsonObject{{QStringLiteral("error"), true}}), network);
    }

    // Each row pairs a reply with the text its dialog must show. Two fallbacks are kept apart: a
    // code without a text of its own gives "Unknown error", while a reply that yields no code at
    // all gives "Network error".
    void showResponseErrorNeverFails_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("a text") << QJsonObject{{QStringLiteral("message"), QStringLiteral("WRONG_PASSWORD")}}
                                << QStringLiteral("Wrong password");
        QTest::newRow("a list") << QJsonObject{{QStringLiteral("error"), true},
                                               // clang-format on
                                               {QStringLiteral("message"),
                                                QJsonArray{QStringLiteral("USERNAME_IN_USE"),
                                                           QStringLiteral("EMAIL_IN_USE")}}}
                                << QStringLiteral("Username in use");
        // clang-format off
        QTest::newRow("an unknown code") << QJsonObject{{QStringLiteral("message"), QStringLiteral("SOMETHING")}}
                                         << QStringLiteral("Unknown error");
        QTest::newRow("an empty list") << QJsonObject{{QStringLiteral("message"), QJsonArray{}}} << QStringLiteral("Network error");
        QTest::newRow("nothing") << QJsonObject{{QStringLiteral("error"), true}} << QStringLiteral("Network error");
        QTest::newRow("a number") << QJsonObject{{QStringLiteral("message"), 42}} << QStringLiteral("Network error");
        QTest::newRow("a list of numbers") << QJsonObject{{QStringLiteral("message"), QJsonArray{1}}}
                                           << QStringLiteral("Network error");
        // clang-format on
    }

    // Runs once for each data row. init makes a new window for each of them, so the dialog found
    // belongs to the current row.
    void showResponseErrorNeverFails()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, shown);
        showResponseError(window.get(), reply);
        AlertDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->kind(), AlertDialog::Kind::error);
        QCOMPARE(dialog->message(), shown);
    }

    void dialogsAreModalAndCloseOnEscapeOrAClickOutside()
    {
        showErrorDialog(window.get(), QStringLiteral("Wrong password"));
        AlertDialog *dialog = openDialog();
        QVERIFY(dialog);
        // The dialog widget covers the whole window and the card lies inside it. That is why a
        // click beside the card still reaches the dialog and can close it.
        QCOMPARE(dialog->geometry(), window->rect());
        QVERIFY(dialog->hasFocus());
        // Typing reaches nothing behind it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        // The keys were sent to whichever widget had the focus, as real typing would be, so an
        // empty field shows that the dialog held the focus.
        QCOMPARE(field->text(), QString());
        // It follows the window's size, its card stays centred.
        window->resize(1300, 900);
        QCOMPARE(dialog->geometry(), window->rect());
        // 650 is half of the new width of 1300. One pixel of difference is allowed because the
        // centre is rounded to whole pixels.
        QVERIFY(qAbs(dialog->card()->geometry().center().x() - 650) <= 1);
        // A click on the card keeps it; one beside it or Escape closes it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().center());
        QVERIFY(openDialog());
        // The point (5, 5) is in the window's corner, well away from the centred card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!openDialog());
        // Closing gives the focus back to the widget that had it before the dialog opened.
        QVERIFY(field->hasFocus());

        showSuccessDialog(window.get(), QStringLiteral("Saved"));
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->kind(), AlertDialog::Kind::success);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!openDialog());
        QTest::keyClicks(field, QStringLiteral("ok"));
        QCOMPARE(field->text(), QStringLiteral("ok"));
    }

    void toastKindsDurationsAndStacking()
    {
        showErrorToast(window.get(), QStringLiteral("Network error"));
        showSuccessToast(window.get(), QStringLiteral("Saved"));
        showToast(window.get(), QStringLiteral("Plain"));
        // The list has the newest toast first: index 0 is the plain one shown last, index 2 the
        // error shown first.
        QList<Toast *> toasts = host().toasts();
        QCOMPARE(toasts.size(), 3);
        QCOMPARE(toasts.at(0)->title(), QStringLiteral("Plain"));
        QCOMPARE(toasts.at(0)->kind(), ToastKind::standard);
        QCOMPARE(toasts.at(1)->kind(), ToastKind::success);
        QCOMPARE(toasts.at(2)->kind(), ToastKind::error);
        QCOMPARE(toasts.at(2)->duration(), std::chrono::milliseconds(4000));
        QCOMPARE(toasts.at(1)->duration(), std::chrono::milliseconds(3000));
        // Newest on top, all in the top right corner.
        QVERIFY(toasts.at(0)->y() < toasts.at(1)->y());
        QVERIFY(toasts.at(1)->y() < toasts.at(2)->y());
        // QRect::right() is left plus width minus one, hence the extra 1 beside the gap of 16
        // pixels. In the window of 1100 pixels the edge is at 1083.
        QCOMPARE(toasts.at(0)->geometry().right(), window->width() - 16 - 1);

        // The clock stops one millisecond short of the success toast's 3000, so all three are
        // still there. The steps below bring the total to 3000, 3999 and 4000, which checks both
        // sides of each limit.
        clock->advance(std::chrono::milliseconds(2999));
        QCOMPARE(host().toasts().size(), 3);
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(host().toasts().size(), 2); // the success toast is gone after 3 s
        clock->advance(std::chrono::milliseconds(999));
        QCOMPARE(host().toasts().size(), 2);
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(host().toasts().size(), 0); // the plain one's default and the error's 4 s
        // Expired toasts leave the host's list at once, but their widgets may still await
        // deletion, so pending deletions are run before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(window->findChildren<Toast *>().size(), 0);

        // Beyond the most that fit, the oldest go first; the rest move up.
        for (int i = 0; i < 7; ++i)
            showToast(window.get(), QString::number(i), ToastKind::standard, std::chrono::seconds(10));
        // Of the seven toasts five remain: 0 and 1 were dropped, 6 is in front and 2 at the end.
        // The clock has not moved since they were shown, so none of them has run out.
        toasts = host().toasts();
        QCOMPARE(toasts.size(), 5);
        QCOMPARE(toasts.first()->title(), QStringLiteral("6"));
        QCOMPARE(toasts.last()->title(), QStringLiteral("2"));
        // Remembered before the top toast is closed, because the next one must take exactly this
        // place.
        const int top = toasts.at(0)->y();
        toasts.at(0)->findChild<QToolButton *>(QStringLiteral("toastClose"))->click();
        QCOMPARE(host().toasts().size(), 4);
        QCOMPARE(host().toasts().first()->y(), top);

        // They follow the window's size.
        window->resize(900, 700);
        QCOMPARE(host().toasts().first()->geometry().right(), 900 - 16 - 1);
    }

    void aServerErrorToastShowsForFourSeconds()
    {
        // The error is passed in three forms: a bare code, an exception and a reply object. As the
        // newest toast comes first, their titles are found at index 2, 1 and 0.
        showServerErrorToast(window.get(), QStringLiteral("IMAGE_TOO_LARGE"));
        showServerErrorToast(
            window.get(), std::make_exception_ptr(httpFailure(QJsonObject{{QStringLiteral("message"), QJsonArray{}}})));
        showServerErrorToast(window.get(), QJsonObject{{QStringLiteral("message"), QStringLiteral("NO_GAME_FOUND")}});
        const QList<Toast *> toasts = host().toasts();
        QCOMPARE(toasts.size(), 3);
        QCOMPARE(toasts.at(2)->title(), QStringLiteral("Image too large \n Maximum size is 2MB"));
        QCOMPARE(toasts.at(1)->title(), QStringLiteral("Network error"));
        QCOMPARE(toasts.at(0)->title(), QStringLiteral("No game found"));
        for (Toast *toast : toasts) {
            QCOMPARE(toast->kind(), ToastKind::error);
            QCOMPARE(toast->duration(), std::chrono::milliseconds(4000));
        }
        // All three were shown at the same clock time, so one step ends them together.
        clock->advance(std::chrono::milliseconds(4000));
        QVERIFY(host().toasts().isEmpty());
    }

    void toastsLieAboveDialogsAndStayClickable()
    {
        showErrorDialog(window.get(), QStringLiteral("x"));
        showToast(window.get(), QStringLiteral("on top"));
        Toast *toast = host().toasts().first();
        // childAt respects the stacking order: were the toast below the dialog, which fills the
        // window, the dialog or a part of it would be hit. The hit may also be a widget inside the
        // toast, hence the second condition.
        QWidget *hit = window->childAt(toast->geometry().center());
        QVERIFY(hit == toast || toast->isAncestorOf(hit));
    }

    void confirmDialogAnswers()
    {
        struct Case {
            const char *button; // null: click outside
            // Empty when the dialog is dismissed without a choice, which is distinct from false
            // for Cancel.
            std::optional<bool> answer;
        };
        for (const Case &c : {Case{"dialogConfirm", true}, Case{"dialogCancel", false}, Case{nullptr, std::nullopt}}) {
            // The outer optional tells whether the coroutine has finished, the inner one holds its
            // answer. After a click outside, the outer one has a value that is itself empty, so
            // waiting on it still ends.
            std::optional<std::optional<bool>> answer;
            // The window and the result are parameters rather than captures: a coroutine keeps its
            // parameters in its own frame, while captures would live in this temporary lambda,
            // which is gone after the statement. The task starts at once, so the dialog can be
            // looked up right after the call.
            auto asking = [](QWidget *context, std::optional<std::optional<bool>> &out) -> QCoro::Task<> {
                out = co_await showConfirmDialog(context);
            }(window.get(), answer);
            auto *dialog = window->findChild<ConfirmDialog *>();
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                     QStringLiteral("Are you sure to disconnect?"));
            if (c.button)
                dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
            else
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            QTRY_VERIFY(answer);
            QCOMPARE(*answer, c.answer);
            // The answered dialog must be gone before the next round, or findChild could return it
            // instead of the new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

QTEST_MAIN(TestFeedback)
#include "test_feedback.moc"
