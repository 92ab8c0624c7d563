/*
 * Drives submitForm with a request that waits on a signal, so a test can look at the state while
 * the request is out and choose when it ends. submit runs one submission up to that wait, and
 * emitting the gate's signal lets answerWhenOpened return 7 or throw. The fixture records busy
 * changes, sends, refusals and shown failures for the tests to compare. A submission must have
 * reached its wait before the gate opens, because a signal emitted earlier is not remembered.
 */
#include "components/forms/app_form.h"
#include "components/forms/form_field.h"
#include "components/forms/form_submission.h"
#include "support/gated_secure_storage.h"

#include <QPointer>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace {

class FakeField final : public FormField
{
public:
    bool passes = true;
    int validated = 0;

    QString fieldName() const override { return QStringLiteral("name"); }
    QVariant fieldValue() const override { return QStringLiteral("Ada"); }
    bool validateField() override
    {
        ++validated;
        return passes;
    }
    void resetField() override {}
};

// A form under test: its busy flag, what it was shown and what it sent.
struct Fixture {
    // A guarded pointer, because one test deletes the object midway. It then reads null and the
    // delete in the destructor does nothing.
    QPointer<QObject> form = new QObject;
    AppForm inputs;
    FakeField field;
    bool busy = false;
    // Holds each value given to the busy setter in order, so a repeated or missing change shows up
    // and not just the final state.
    QList<bool> busyChanges;
    int invalid = 0;
    QStringList shown;
    int sends = 0;
    ReadGate gate;
    bool fail = false;

    Fixture() { inputs.add(&field); }
    ~Fixture() { delete form; }

    // The callbacks capture this, so the fixture must outlive the submissions that run with these
    // steps.
    FormSubmission steps(bool busyOutlivesForm = false)
    {
        FormSubmission steps(
            form, &inputs, [this] { return busy; },
            [this](bool value) {
                busy = value;
                busyChanges.append(value);
            },
            QStringLiteral("Fixture: sending failed: "));
        steps.busyOutlivesForm = busyOutlivesForm;
        steps.invalid = [this] { ++invalid; };
        steps.failed = [this](std::exception_ptr failure) { shown.append(describeException(failure)); };
        return steps;
    }
};

// The fail flag is copied when the request is sent, so a test has to set it before calling submit.
QCoro::Task<int> answerWhenOpened(ReadGate *gate, bool fail)
{
    co_await qCoro(gate, &ReadGate::opened);
    if (fail)
        throw std::runtime_error("the server said no");
    co_return 7;
}

// Runs one submission to its first wait and records what came of it.
QCoro::Task<> submit(Fixture &fixture, FormSubmission steps, std::optional<int> &answer, bool &ended)
{
    QCoro::Task<std::optional<int>> submitting = submitForm<int>(std::move(steps), [&fixture] {
        ++fixture.sends;
        return answerWhenOpened(&fixture.gate, fixture.fail);
    });
    answer = co_await std::move(submitting);
    // Kept apart from the answer, because a refused, failed or abandoned submission also ends,
    // with an empty answer.
    ended = true;
}

} // namespace

class TestFormSubmission : public QObject
{
    Q_OBJECT

private slots:
    void busyWhileTheRequestIsOut();
    void refusedInputsSendNothing();
    void aFailureIsShownOnceBusyEnds();
    void aFormGoneDuringTheWaitIsLeftAlone_data();
    void aFormGoneDuringTheWaitIsLeftAlone();
};

void TestFormSubmission::busyWhileTheRequestIsOut()
{
    Fixture fixture;
    std::optional<int> answer;
    bool ended = false;
    QCoro::Task<> first = submit(fixture, fixture.steps(), answer, ended);
    QVERIFY(fixture.busy);
    QCOMPARE(fixture.sends, 1);

    // A second press while the first is out sends nothing and ends at once.
    std::optional<int> second;
    bool secondEnded = false;
    QCoro::Task<> again = submit(fixture, fixture.steps(), second, secondEnded);
    QTRY_VERIFY(secondEnded);
    QVERIFY(!second);
    QCOMPARE(fixture.sends, 1);
    // The ignored press must not clear the flag, which still belongs to the first request.
    QVERIFY(fixture.busy);

    emit fixture.gate.opened();
    QTRY_VERIFY(ended);
    QCOMPARE(answer, std::optional<int>(7));
    QCOMPARE(fixture.busyChanges, (QList<bool>{true, false}));
    QVERIFY(fixture.shown.isEmpty());
}

void TestFormSubmission::refusedInputsSendNothing()
{
    Fixture fixture;
    fixture.field.passes = false;
    std::optional<int> answer;
    bool ended = false;
    QCoro::Task<> run = submit(fixture, fixture.steps(), answer, ended);
    QTRY_VERIFY(ended);
    QVERIFY(!answer);
    QCOMPARE(fixture.field.validated, 1);
    QCOMPARE(fixture.invalid, 1);
    QCOMPARE(fixture.sends, 0);
    // The inputs are checked before the flag is set, so a refusal causes no change at all, not
    // even true followed by false.
    QVERIFY(fixture.busyChanges.isEmpty());
}

void TestFormSubmission::aFailureIsShownOnceBusyEnds()
{
    Fixture fixture;
    fixture.fail = true;
    // Starts as true, so the check at the end also fails if the failed step is never called.
    bool busyWhenShown = true;
    FormSubmission steps = fixture.steps();
    steps.failed = [&fixture, &busyWhenShown](std::exception_ptr failure) {
        busyWhenShown = fixture.busy;
        fixture.shown.append(describeException(failure));
    };
    std::optional<int> answer;
    bool ended = false;
    QCoro::Task<> run = submit(fixture, std::move(steps), answer, ended);
    emit fixture.gate.opened();
    QTRY_VERIFY(ended);
    QVERIFY(!answer);
    QCOMPARE(fixture.shown, QStringList{QStringLiteral("the server said no")});
    QVERIFY(!busyWhenShown);
    QCOMPARE(fixture.busyChanges, (QList<bool>{true, false}));
}

// With the form gone, its own flag is left alone and just the first true is recorded. A flag that
// outlives the form must still be cleared, or it would stay busy, hence true and then false.
void TestFormSubmission::aFormGoneDuringTheWaitIsLeftAlone_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<bool>("busyOutlivesForm");
    QTest::addColumn<QList<bool>>("busyChanges");
    // clang-format off
    QTest::newRow("answered")                   << false << false << QList<bool>{true};
    QTest::newRow("failed")                     << true  << false << QList<bool>{true};
    QTest::newRow("answered, the page's flag")  << false << true  << QList<bool>{true, false};
    QTest::newRow("failed, the page's flag")    << true  << true  << QList<bool>{true, false};
    // clang-format on
}

void TestFormSubmission::aFormGoneDuringTheWaitIsLeftAlone()
{
    QFETCH(bool, fail);
    QFETCH(bool, busyOutlivesForm);
    QFETCH(QList<bool>, busyChanges);
    Fixture fixture;
    fixture.fail = fail;
    std::optional<int> answer;
    bool ended = false;
    QCoro::Task<> run = submit(fixture, fixture.steps(busyOutlivesForm), answer, ended);
    delete fixture.form;
    emit fixture.gate.opened();
    QTRY_VERIFY(ended);
    // Even the rows whose request returned 7 give no answer once the form is gone.
    QVERIFY(!answer);
    QCOMPARE(fixture.busyChanges, busyChanges);
    QVERIFY(fixture.shown.isEmpty());
}

// This creates a QCoreApplication, enough for signals and the event loop. A QWidget cannot be made
// under it, so a test needing one would need another macro.
QTEST_GUILESS_MAIN(TestFormSubmission)
#include "test_form_submission.moc"
