/*
 * Runs the form validators over a table of values and compares the message each one hands back.
 * rules_data names a validator per row, rules picks the matching call, and outcome turns the
 * result into a string so that passing and failing rows are compared alike. Two further slots
 * cover blank detection and the order in which composed rules report.
 */
#include "components/forms/validators.h"

#include <QtTest>

using namespace validation;

namespace {

// Each rule is given its own message, so a row shows which rule failed and not just that one did.
const QString kRequired = QStringLiteral("required");
const QString kMin = QStringLiteral("min");
const QString kMax = QStringLiteral("max");
const QString kEmail = QStringLiteral("email");
const QString kUser = QStringLiteral("user");

// An empty result means the value was accepted; otherwise it holds the message. The word pass must
// stay different from the messages above.
QString outcome(const Result &result)
{
    return result.value_or(QStringLiteral("pass"));
}

} // namespace

class TestValidators : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // Three of these make six units: enough for a minimum of 6, too many for a maximum of 5.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        // clang-format off
        QTest::newRow("required: empty") << "required" << "" << kRequired;
        QTest::newRow("required: three spaces") << "required" << "   " << kRequired;
        QTest::newRow("required: tab and newline") << "required" << "\t\n" << kRequired;
        QTest::newRow("required: a letter") << "required" << "a" << "pass";
        QTest::newRow("min6: blank") << "min6" << "  " << kMin;
        QTest::newRow("min6: three") << "min6" << "abc" << kMin;
        QTest::newRow("min6: six") << "min6" << "abcdef" << "pass";
        // Two spaces and four letters make six, so the value is measured untrimmed.
        QTest::newRow("min6: untrimmed spaces count") << "min6" << "  abcd" << "pass";
        QTest::newRow("min6: three emoji are six units") << "min6" << emoji.repeated(3) << "pass";
        QTest::newRow("max5: three emoji are six units") << "max5" << emoji.repeated(3) << kMax;
        // An empty value fails the plain maximum although 0 is below 5; the optional variant
        // further down accepts it.
        QTest::newRow("max5: blank") << "max5" << "" << kMax;
        QTest::newRow("max5: five") << "max5" << "abcde" << "pass";
        QTest::newRow("optional max5: empty passes") << "optionalMax5" << "" << "pass";
        QTest::newRow("optional max5: blank within the limit") << "optionalMax5" << "   " << "pass";
        // Being blank is no excuse here: six spaces are over 5, while the three above fit.
        QTest::newRow("optional max5: six spaces") << "optionalMax5" << "      " << kMax;
        QTest::newRow("optional max5: five") << "optionalMax5" << "abcde" << "pass";
        QTest::newRow("optional max5: six") << "optionalMax5" << "abcdef" << kMax;
        QTest::newRow("optional max5: three emoji are six units") << "optionalMax5" << emoji.repeated(3) << kMax;

        QTest::newRow("email: empty") << "email" << "" << kEmail;
        QTest::newRow("email: plain") << "email" << "player@example.com" << "pass";
        QTest::newRow("email: upper case is lowered first") << "email" << "PLAYER@Example.COM" << "pass";
        QTest::newRow("email: two-letter last label") << "email" << "a@b.io" << "pass";
        QTest::newRow("email: no dot after @") << "email" << "player@example" << kEmail;
        // The last label has to begin and end with a letter; c0m below shows that a digit between
        // them is accepted.
        QTest::newRow("email: last label ends with a digit") << "email" << "player@example.co1" << kEmail;
        QTest::newRow("email: last label starts with a digit") << "email" << "player@example.1co" << kEmail;
        QTest::newRow("email: digits inside the last label") << "email" << "player@example.c0m" << "pass";
        QTest::newRow("email: accented local part") << "email" << QString::fromUtf8("jos\xC3\xA9@dominio.es") << "pass";
        QTest::newRow("email: CJK local and domain")
            << "email" << QString::fromUtf8("\xE5\x90\x8D\xE5\x89\x8D@\xE4\xBE\x8B\xE3\x81\x88.jp") << "pass";
        QTest::newRow("email: space") << "email" << "pla yer@example.com" << kEmail;
        // Two dots in a row are refused here but accepted inside quotes, as the quoted row below
        // shows.
        QTest::newRow("email: two dots in a row") << "email" << "pla..yer@example.com" << kEmail;
        QTest::newRow("email: empty domain label") << "email" << "player@.com" << kEmail;
        QTest::newRow("email: label starting with a dash") << "email" << "player@-example.com" << kEmail;
        QTest::newRow("email: dash, underscore, tilde inside a label") << "email" << "p@my-ex_am~ple.com" << "pass";
        QTest::newRow("email: quoted local part") << "email" << "\"big..player\"@example.org" << "pass";
        QTest::newRow("email: signs in the local part") << "email" << "p+tag/x=y{z}@example.org" << "pass";
        QTest::newRow("email: no @") << "email" << "player.example.com" << kEmail;

        QTest::newRow("username: blank") << "username" << "   " << kUser;
        QTest::newRow("username: two letters") << "username" << "ab" << kUser;
        QTest::newRow("username: three letters") << "username" << "abc" << "pass";
        // The accepted length is 3 to 32, and these two rows sit on either side of the upper
        // bound.
        QTest::newRow("username: 32") << "username" << QString(32, u'a') << "pass";
        QTest::newRow("username: 33") << "username" << QString(33, u'a') << kUser;
        QTest::newRow("username: letters and digits") << "username" << "player1" << "pass";
        QTest::newRow("username: accents") << "username" << QString::fromUtf8("Jugad\xC3\xB3r") << "pass";
        // The literal is split because a and b are hex digits: joined to \x8D they would be read
        // as part of the escape.
        QTest::newRow("username: other script") << "username" << QString::fromUtf8("\xE5\x90\x8D\xE5\x89\x8D" "ab") << "pass";
        QTest::newRow("username: allowed signs") << "username" << "$a,b/c'd{e}" << "pass";
        // clang-format on
        for (const char *bad : {"_", ".", "-", " ",  "!", "@", "#", "<", ">", "?", "\"", ":", "`", "~",
                                ";", "[", "]", "\\", "|", "=", "+", ")", "(", "*", "&",  "^", "%"}) {
            // With four letters around it the value is 5 long, well within 3 to 32, so a failure
            // comes from the sign itself.
            const QString value = QStringLiteral("ab") + QLatin1String(bad) + QStringLiteral("cd");
            QTest::newRow(qPrintable(QStringLiteral("username: contains ") + QLatin1String(bad)))
                << "username" << value << kUser;
        }

        // The password rule of the forms: required, then minLength 6, then maxLength 40.
        // clang-format off
        QTest::newRow("password: empty gives required") << "password" << "" << kRequired;
        // The value is shorter than 6 but not empty, so required passes and the second rule
        // answers.
        QTest::newRow("password: three gives min") << "password" << "abc" << kMin;
        QTest::newRow("password: 41 gives max") << "password" << QString(41, u'x') << kMax;
        QTest::newRow("password: 40 passes") << "password" << QString(40, u'x') << "pass";
        // clang-format on
    }

    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // A default Result counts as a pass, so a rule name used in the table needs a branch
        // below; otherwise its row would be judged without running a validator.
        Result result;
        if (rule == QLatin1String("required"))
            result = required(value, kRequired);
        else if (rule == QLatin1String("min6"))
            result = minLength(value, 6, kMin);
        else if (rule == QLatin1String("max5"))
            result = maxLength(value, 5, kMax);
        else if (rule == QLatin1String("optionalMax5"))
            result = optionalMaxLengthRule(5, kMax)(value);
        else if (rule == QLatin1String("email"))
            result = email(value, kEmail);
        else if (rule == QLatin1String("username"))
            result = username(value, kUser);
        else if (rule == QLatin1String("password"))
            result = compose({requiredRule(kRequired), minLengthRule(6, kMin), maxLengthRule(40, kMax)})(value);
        QCOMPARE(outcome(result), expected);
    }

    void blankValues()
    {
        // Whitespace and empty containers count as blank just like an invalid variant, but the
        // number 0 is a value.
        QVERIFY(isBlank(QVariant()));
        QVERIFY(isBlank(QVariant(QString())));
        QVERIFY(isBlank(QVariant(QStringLiteral(" \t "))));
        QVERIFY(isBlank(QVariant(QVariantList())));
        QVERIFY(isBlank(QVariant(QVariantMap())));
        QVERIFY(!isBlank(QVariant(QVariantList{1})));
        QVERIFY(!isBlank(QVariant(0)));
    }

    void composedRulesGiveTheFirstFailure()
    {
        const Rule rule = compose({emailRule(kEmail), maxLengthRule(3, kMax)});
        // The empty string breaks both rules, since the plain maximum refuses empty input too, and
        // the first in the list answers.
        QCOMPARE(outcome(rule(QString())), kEmail);
        QCOMPARE(outcome(rule(QStringLiteral("a@b.io"))), kMax);
        QCOMPARE(outcome(compose({})(QString())), QStringLiteral("pass"));
    }
};

QTEST_GUILESS_MAIN(TestValidators)
#include "test_validators.moc"
