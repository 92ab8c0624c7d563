/*
 * Checks the multipart forms that carry user and bug reports, with a real file on disk as the
 * attachment. The fixture writes that file once, and the operations read its path at call time,
 * which lets a test point them at a file that does not exist. From the recorded body the tests
 * confirm the order of the fields, their values and the file name, and from the outcome the model
 * or the error that the caller gets.
 */
#include "models/model_test_support.h"
#include "services/reports_service.h"
#include "services/service_test_kit.h"

#include <QTemporaryDir>

using kit::Outcome;
using kit::Style;
using kit::StyleCase;

namespace {

struct ReportsFixture : kit::RestFixture {
    // The members are initialised before this body runs, so the temporary directory already exists
    // here although it is declared further down.
    ReportsFixture()
    {
        QFile file(dir.filePath(QStringLiteral("proof.png")));
        if (file.open(QIODevice::WriteOnly))
            file.write("PNG-BYTES");
        // The path is kept even if the file could not be opened. The bytes are on disk once the
        // local QFile is destroyed at the end of the constructor.
        mediaPath = file.fileName();
    }
    // The storage belongs to the base class, which is constructed first, so the service can be
    // given it here.
    ReportsService service{storage};
    QTemporaryDir dir;
    QString mediaPath;
};

using Op = kit::Operation<ReportsFixture>;

const std::map<QString, Op> &operations()
{
    static const std::map<QString, Op> table{
        {"createReport",
         [](ReportsFixture &f) -> QCoro::Task<QJsonValue> {
             // The report is a local of the coroutine and so stays alive across the await. Its
             // quotation marks check that the text travels unescaped in the form.
             UserReportRequest report{ReportType::childAbuse, QStringLiteral("u2"), QStringLiteral("Bad \"words\""),
                                      f.mediaPath};
             co_return kit::toJsonValue(co_await f.service.createReport(report));
         }},
        {"createBugReport",
         [](ReportsFixture &f) -> QCoro::Task<QJsonValue> {
             // The attachment gets a name of its own here, whereas the user report passes a bare
             // path and the name comes from the file, "proof.png".
             BugReportRequest report{BugReportType::other, QStringLiteral("Crash on start"),
                                     MultipartFile{f.mediaPath, QStringLiteral("screen.png")}};
             co_return kit::toJsonValue(co_await f.service.createBugReport(report));
         }},
    };
    return table;
}

const QList<std::pair<QString, StyleCase>> &styleTable()
{
    static const QList<std::pair<QString, StyleCase>> table{
        {"createReport", {Style::pass}},
        {"createBugReport", {Style::pass}},
    };
    return table;
}

} // namespace

class TestReportsService : public QObject
{
    Q_OBJECT

private:
    ReportsFixture m_f;

private slots:
    void initTestCase() { QVERIFY(m_f.start()); }
    void init() { m_f.reset(); }

    // Both report types used here travel as the text "1". The expected result is the reply passed
    // through the model and back, so it holds what the model keeps, not the raw reply.
    void sendsTheFormsInOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<QByteArray>>("fields");
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QJsonValue>("result");
        // clang-format off
        QTest::newRow("createReport") << "createReport" << ScriptedReply::json(fixtures::userReport())
                                      << "/api/reports/create"
                                      << QList<QByteArray>{"type", "to", "description", "media"}
                                      << QList<QByteArray>{"1", "u2", "Bad \"words\"", "PNG-BYTES"}
                                      << QByteArray("proof.png")
                                      << QJsonValue(UserReport::fromJson(fixtures::userReport()).toJson());
        QTest::newRow("createBugReport") << "createBugReport" << ScriptedReply::json(fixtures::bugReport())
                                         << "/api/reports/create-bug-report"
                                         << QList<QByteArray>{"type", "description", "media"}
                                         << QList<QByteArray>{"1", "Crash on start", "PNG-BYTES"}
                                         << QByteArray("screen.png")
                                         << QJsonValue(BugReport::fromJson(fixtures::bugReport()).toJson());
        // clang-format on
    }
    void sendsTheFormsInOrder()
    {
        QFETCH(QString, operation);
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, path);
        QFETCH(QList<QByteArray>, fields);
        QFETCH(QList<QByteArray>, values);
        QFETCH(QByteArray, fileName);
        QFETCH(QJsonValue, result);
        m_f.server.enqueue(reply);
        const Outcome outcome = kit::capture(operations().at(operation)(m_f));
        QVERIFY2(!outcome.failed, qPrintable(outcome.message));
        const RecordedRequest seen = m_f.server.lastRequest();
        kit::checkRecorded(seen, "POST", path, QString(), kit::storedBearer, QJsonValue(kit::multipartBody));
        // Starting at -1 lets a field at offset 0 pass, and a missing field fails, since indexOf
        // then gives -1 and -1 is not greater than -1. After that, each offset must lie beyond the
        // one before, which proves the order.
        qsizetype previous = -1;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const qsizetype at = seen.body.indexOf("name=\"" + fields[i] + "\"");
            QVERIFY2(at > previous, fields[i].constData());
            previous = at;
            QCOMPARE(kit::multipartValue(seen.body, fields[i]), values[i]);
        }
        QVERIFY(kit::multipartHead(seen.body, "media").contains("filename=\"" + fileName + "\""));
        QCOMPARE(outcome.result, result);
    }

    void failsInItsStyle_data() { kit::addStyleRows<ReportsFixture>(styleTable()); }
    void failsInItsStyle() { kit::runStyleRow(m_f, operations(), styleTable()); }

    void aDeletedFileFailsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("operation");
        // clang-format off
        QTest::newRow("createReport") << "createReport";
        QTest::newRow("createBugReport") << "createBugReport";
        // clang-format on
    }
    void aDeletedFileFailsBeforeAnyRequest()
    {
        QFETCH(QString, operation);
        const QString kept = m_f.mediaPath;
        // The operations read mediaPath when they run, so changing it here is enough to make both
        // use a file that was never created.
        m_f.mediaPath = m_f.dir.filePath(QStringLiteral("deleted-after-choosing.png"));
        const Outcome outcome = kit::capture(operations().at(operation)(m_f));
        // Put back before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the wrong path for the tests that follow.
        m_f.mediaPath = kept;
        QCOMPARE(outcome.errorClass, QStringLiteral("ServiceError"));
        QVERIFY(outcome.message.contains(QStringLiteral("media")));
        // An empty record shows that the file is checked before anything is sent, not after a
        // failed upload.
        QVERIFY(m_f.server.requests().isEmpty());
    }

    void theFormShowsTheBackendMessage()
    {
        m_f.server.enqueue(ScriptedReply::json(QJsonObject{{"message", "ALREADY_REPORTED"}}, 409));
        const Outcome outcome = kit::capture(operations().at("createReport")(m_f));
        // Both pointers are checked first, since a failure without an HTTP answer has no response
        // to read the message from.
        QVERIFY(outcome.http && outcome.http->response());
        QCOMPARE(outcome.http->response()->data.toObject().value("message"), QJsonValue("ALREADY_REPORTED"));
    }
};

QTEST_GUILESS_MAIN(TestReportsService)
#include "test_reports_service.moc"
