/*
 * Checks the text catalogs of both languages: the data in the resources, the compiled accessors
 * that read it, and the errors given when a key, a parameter or the data is wrong. initTestCase
 * loads one catalog per language, and the later tests share them as const objects. Tables pin the
 * counts, keys and wording, so a change to the language data has to be made here as well.
 * Malformed and differing catalogs are written inline through json() and loaded with fromJson,
 * which leaves the shared ones untouched.
 */
#include "i18n/app_locale.h"
#include "i18n/text_entry.h"
#include "i18n/text_errors.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <thread>
#include <vector>

// What windows.h, X11 and other common headers define: the accessors must
// still compile under them. Everything else is included above, as it would
// be before such a header.
#define REGISTER register
// An enumerator or function named ERROR in the header below would be replaced by 0 and no longer
// compile. The accessor error() is spared because macro names are case-sensitive.
#define ERROR 0
// NO and YES are also parts of keys, such as PROFILE.USER_PAGE.INVITATIONS.NO and UTILS.YES.
// Inside string literals the preprocessor leaves them alone, and the accessors are the lower-case
// no() and yes().
#define NO 0
#define YES 1
// A type called Status in the header would silently turn into int, while the accessor status() is
// not touched.
#define Status int
#define None 0L
// A macro with arguments acts only where its name is followed by a parenthesis. A member function
// min() would be hit, but the parameter name "min" in the tables is a string and is not.
#define min(a, b) ((a) < (b) ? (a) : (b))
#define max(a, b) ((a) > (b) ? (a) : (b))
#include "i18n/text_catalog.h"

using Accessor = std::function<QString(const TextCatalog &)>;
// Qt Test keeps the values of a row as meta-typed data, so a type has to be declared here before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Accessor)
Q_DECLARE_METATYPE(TextArguments)
Q_DECLARE_METATYPE(TextArgument)

namespace {

// The lightning sign with its variation selector, and the game controller.
const QString lightning = QStringLiteral(u"\u26A1\uFE0F");
// This sign lies above U+FFFF, so it needs the eight-digit form and takes two UTF-16 units in the
// QString.
const QString controller = QStringLiteral(u"\U0001F3AE");

// JSON written with single quotes, which read better inside C++ literals.
QByteArray json(const char *text)
{
    // Every single quote is replaced, so {'A.B': 'x'} becomes {"A.B": "x"}. A text with an
    // apostrophe cannot be written this way.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TestTextCatalog : public QObject
{
    Q_OBJECT

    std::shared_ptr<const TextCatalog> en;
    std::shared_ptr<const TextCatalog> es;

    const TextCatalog &catalog(const QString &language) const { return language == QLatin1String("es") ? *es : *en; }

private slots:
    // Qt Test runs this slot first and skips the other tests if a check in it fails. They rely on
    // that, since they use en and es without testing them for null.
    void initTestCase()
    {
        en = TextCatalog::fromResource(AppLocale::en);
        es = TextCatalog::fromResource(AppLocale::es);
        QCOMPARE(en->language(), AppLocale::en);
        QCOMPARE(es->language(), AppLocale::es);
    }

    // Start-up reads the English texts on another thread ahead of the first page: the page
    // gets that catalog, once; a later call reads the texts again.
    void aHeadStartOnAnotherThreadGivesTheCatalogOnce()
    {
        std::thread reader(prebuildBaseCatalog);
        // Joining first makes sure that the reader has finished, so the next call finds a complete
        // catalog and the result does not depend on timing.
        reader.join();
        const auto early = buildCatalogNow(AppLocale::en);
        QVERIFY(early);
        QCOMPARE(early->language(), AppLocale::en);
        QCOMPARE(early->presentation().title(), en->presentation().title());
        const auto later = buildCatalogNow(AppLocale::en);
        // early is still held here, so its address cannot have been reused. A different pointer
        // therefore means that the second call built a new catalog.
        QVERIFY(later && later != early);
        QCOMPARE(later->presentation().title(), en->presentation().title());
    }

    void bothCatalogsHoldTheSameKeysAndParameters()
    {
        // The braces copy the two shared pointers and not the catalogs, so each turn looks at the
        // same objects as the other tests.
        for (const auto &texts : {en, es}) {
            // The design's 441 texts in 29 sections, the password eye's two names, the store viewer's page and the edit
            // form's required match name, the conversation list's four spoken states, and the refused
            // message's six (its mark, its removal, the field kept, three reasons).
            QCOMPARE(texts->size(), 462);
            // The sum behind the total: 441 + 2 + 1 + 4 + 6 makes 454, and the store viewer's page
            // brings the remaining 8 together with the thirtieth section.
            QCOMPARE(texts->sections().size(), 30);
            int parameterised = 0;
            std::map<qsizetype, int> byParts;
            for (const QString &key : texts->keys()) {
                // The keys come from the catalog itself, so lookup cannot answer null here.
                parameterised += texts->lookup(key)->isParameterised() ? 1 : 0;
                // A key has one part more than it has dots: GENERAL.BACK counts under 2,
                // PROFILE.USER_PAGE.ERRORS.IMG_SIZE under 4.
                ++byParts[key.count(u'.') + 1];
            }
            QCOMPARE(parameterised, 28);
            // 242 + 209 + 11 gives the full 462, so no key has fewer than two or more than four
            // parts.
            QCOMPARE(byParts[2], 242);
            QCOMPARE(byParts[3], 209);
            QCOMPARE(byParts[4], 11);
            // An empty list means that the data and the compiled accessors agree on the keys and
            // on the parameters of each.
            QCOMPARE(compiledKeyDifferences(*texts), QStringList());
        }
        // Lists are compared element by element, so the two catalogs also have to give their keys
        // in the same order.
        QCOMPARE(en->keys(), es->keys());
        QCOMPARE(catalogDifferences(*en, *es), QStringList());
        QCOMPARE(catalogDifferences(*es, *en), QStringList());
    }

    void sectionsHoldTheirKeys_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("parameterised");
        // Each row holds a section, the number of its keys and how many of those take parameters.
        // The rows add up to 462 keys and 28 with parameters, the totals checked above, so a new
        // text needs its row and the totals raised together.
        const std::pair<const char *, std::pair<int, int>> sections[] = {
            {"GENERAL", {4, 0}},
            {"PRESENTATION", {2, 0}},
            {"HEADER", {11, 0}},
            {"HOME", {6, 0}},
            {"REGISTER", {19, 0}},
            {"FORM", {66, 8}},
            {"RECOVER_PASSWORD", {6, 0}},
            {"LOGIN", {7, 0}},
            {"CREATE_MATCH", {34, 1}},
            {"MATCH", {28, 0}},
            {"SEARCH", {7, 0}},
            {"MATCHES", {9, 0}},
            {"CONNECTIONS", {18, 2}},
            {"RECOMMENDATIONS", {5, 0}},
            {"CHAT", {19, 2}},
            {"GAME", {4, 0}},
            {"NOTIFICATIONS", {14, 3}},
            {"PROFILE", {36, 0}},
            {"FRIENDS", {3, 0}},
            {"REPORTS", {18, 0}},
            {"UTILS", {20, 1}},
            {"ALERT", {3, 0}},
            {"ERRORS", {26, 0}},
            {"SHARE", {3, 2}},
            {"UPDATE", {3, 1}},
            {"LIVE_ROOM", {51, 0}},
            {"LAN", {19, 1}},
            {"NETBIRD_CLI", {5, 5}},
            {"UPDATER", {8, 0}},
            {"DEV", {8, 2}},
        };
        for (const auto &[section, counts] : sections)
            QTest::newRow(section) << QString::fromLatin1(section) << counts.first << counts.second;
    }

    void sectionsHoldTheirKeys()
    {
        QFETCH(QString, section);
        QFETCH(int, keys);
        QFETCH(int, parameterised);
        for (const auto &texts : {en, es}) {
            QVERIFY(texts->sections().contains(section));
            int found = 0, withParameters = 0;
            for (const QString &key : texts->keys()) {
                // The first part is compared as a whole. A plain prefix test for MATCH would also
                // count the keys of MATCHES.
                if (key.section(u'.', 0, 0) != section)
                    continue;
                ++found;
                withParameters += texts->lookup(key)->isParameterised() ? 1 : 0;
            }
            QCOMPARE(found, keys);
            QCOMPARE(withParameters, parameterised);
        }
    }

    void parameterisedTextsDeclareTheirParameters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("parameters");
        // The names stand in the order in which the data declares them. The lists are compared as
        // a whole, so max before min would fail here, although catalogDifferences does not mind
        // the order.
        const std::pair<const char *, QStringList> rows[] = {
            {"FORM.VALIDATIONS.MIN_LENGTH", {"count"}},
            {"FORM.VALIDATIONS.MAX_LENGTH", {"count"}},
            {"FORM.VALIDATIONS.MIN_MAX_LENGTH", {"min", "max"}},
            {"FORM.VALIDATIONS.PASSWORD_MIN_LENGTH", {"count"}},
            {"FORM.VALIDATIONS.MIN_AGE", {"age"}},
            {"FORM.VALIDATIONS.MAX_AGE", {"age"}},
            {"FORM.VALIDATIONS.MIN_VALUE", {"value"}},
            {"FORM.VALIDATIONS.MAX_VALUE", {"value"}},
            {"CREATE_MATCH.DURATION", {"minutes"}},
            {"CONNECTIONS.HAVE_A_REQUEST", {"name"}},
            {"CONNECTIONS.REQUESTS.USER_WANTS_TO_CONNECT", {"name"}},
            {"CHAT.SAY_HI_TO", {"name"}},
            {"NOTIFICATIONS.CONNECTION_REQUEST", {"name"}},
            {"NOTIFICATIONS.CONNECTION_ACCEPTED", {"name"}},
            {"NOTIFICATIONS.MATCH_STARTED", {"name"}},
            {"UTILS.RECOVERING_PASSWORD_FOR", {"name"}},
            {"SHARE.SUBJECT", {"name"}},
            {"SHARE.TEXT", {"title", "link"}},
            {"UPDATE.MESSAGE", {"version"}},
            {"LAN.ASSIGNED_IP", {"ip"}},
            {"NETBIRD_CLI.ERROR_EXTRACTING", {"error"}},
            {"NETBIRD_CLI.ERROR_CONNECTING", {"error"}},
            {"NETBIRD_CLI.ERROR_CONNECT_GENERIC", {"error"}},
            {"NETBIRD_CLI.ERROR_POLLING", {"error"}},
            {"NETBIRD_CLI.ERROR_DISCONNECT", {"error"}},
        };
        for (const auto &[key, parameters] : rows)
            QTest::newRow(key) << QString::fromLatin1(key) << parameters;
    }

    void parameterisedTextsDeclareTheirParameters()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, parameters);
        for (const auto &texts : {en, es}) {
            const TextEntry *entry = texts->lookup(key);
            // lookup answers null for an unknown key instead of throwing, so this has to come
            // before the entry is used.
            QVERIFY(entry);
            QCOMPARE(entry->parameters(), parameters);
            // Every declared parameter is filled and no mark is left.
            TextArguments arguments;
            // Each value is its own parameter name in angle brackets. Finding max in brackets in
            // the result then shows that the value given for max was used.
            for (const QString &name : parameters)
                arguments.insert(name, QStringLiteral("<") + name + QStringLiteral(">"));
            const QString filled = entry->fill(arguments);
            for (const QString &name : parameters) {
                QVERIFY2(filled.contains(QStringLiteral("<") + name + QStringLiteral(">")), qPrintable(filled));
                // If a text held the same mark twice and only the first were filled, the one left
                // over would be caught here.
                QVERIFY(!filled.contains(QStringLiteral("{") + name + QStringLiteral("}")));
            }
        }
    }

    void spotChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");

        // One argument serves as row name and as key column. A row may therefore add a note after
        // a blank, such as "misspelt", which spotChecks cuts off again.
        auto row = [](const char *key, Accessor accessor, const QString &english, const QString &spanish) {
            QTest::newRow(key) << QString::fromLatin1(key) << accessor << english << spanish;
        };
        row(
            "GENERAL.BACK", [](const TextCatalog &c) { return c.general().back(); }, "Back", "Atrás");
        row(
            "PRESENTATION.TITLE", [](const TextCatalog &c) { return c.presentation().title(); },
            "Schedule games. Find your squad.", "Arma partidas. Encuentra tu team.");
        row(
            "HEADER.INVITATIONS", [](const TextCatalog &c) { return c.header().invitations(); }, "Invitations",
            "Invitations");
        row(
            "HEADER.MATCH", [](const TextCatalog &c) { return c.header().match(); }, "Create Match!", "Crear partida");
        // register is a C++ keyword, so the accessor carries an underscore. The leading blank
        // belongs to the text, and nothing between the data and the accessor may trim it.
        row(
            "REGISTER.SUB_LOGIN leading blank", [](const TextCatalog &c) { return c.register_().subLogin(); },
            " Login here", " Inicia sesión");
        // The wording is compared letter by letter as the data holds it, so a correction there has
        // to be made here in the same change.
        row(
            "REGISTER.VALIDATIONS.PASSWORD2 misspelt",
            [](const TextCatalog &c) { return c.register_().validations().password2(); },
            "The passwords are diffenrents", "Las contraseñas son diferentes");
        row(
            "FORM.INPUT.MARK_AS_READ", [](const TextCatalog &c) { return c.form().input().markAsRead(); },
            "Mark as read", "Marcar como leido");
        row(
            "RECOVER_PASSWORD.EMAIL_SENDED", [](const TextCatalog &c) { return c.recoverPassword().emailSended(); },
            "Email sended!", "¡Correo enviado!");
        row(
            "LOGIN.WELCOME", [](const TextCatalog &c) { return c.login().welcome(); }, "Welcome, Player", "Ingresar");
        row(
            "HOME.NO_MATCHES", [](const TextCatalog &c) { return c.home().noMatches(); },
            "There is no match created yet", "Aun no hay alguna partida creada");
        // A text may share the name of its section: the first createMatch() gives the section, the
        // second one the text.
        row(
            "CREATE_MATCH.CREATE_MATCH", [](const TextCatalog &c) { return c.createMatch().createMatch(); },
            "Create Match!", "Crear partida");
        row(
            "CREATE_MATCH.MATCH_CREATED", [](const TextCatalog &c) { return c.createMatch().matchCreated(); },
            "Created Match!", "¡Partida creada!");
        row(
            "CREATE_MATCH.WIZARD.STEP3", [](const TextCatalog &c) { return c.createMatch().wizard().step3(); },
            "STEP 3 OF 3: MATCH DETAILS", "PASO 3 DE 3: DETALLES DE LA PARTIDA");
        row(
            "MATCH.CANCELL_MATCH_QUESTION", [](const TextCatalog &c) { return c.match().cancellMatchQuestion(); },
            "Are you sure you want to cancel the match?", "¿Estás seguro de que deseas cancelar la partida?");
        row(
            "MATCH.STATUS.CANCELLED", [](const TextCatalog &c) { return c.match().status().cancelled(); }, "Canceled",
            "Cancelada");
        row(
            "SEARCH.SEARCH", [](const TextCatalog &c) { return c.search().search(); }, "Search", "Buscar");
        row(
            "MATCHES.ERRORS.JOIN_FAILED", [](const TextCatalog &c) { return c.matches().errors().joinFailed(); },
            "Failed to join the match", "Error al ingresar a la partida");
        row(
            "CONNECTIONS.REQUESTS.WANT_TO_CANCELL",
            [](const TextCatalog &c) { return c.connections().requests().wantToCancell(); },
            "Do you want to cancel the request?", "¿Deseas cancelar la solicitud?");
        // The blanks around the line break differ by language: English has one before it, Spanish
        // one on each side.
        row(
            "RECOMMENDATIONS.EMPTY line break", [](const TextCatalog &c) { return c.recommendations().empty(); },
            "You haven't created any match for this playform yet \nSearch a game to create one!",
            "Aun no has creado una partida para esta plataforma \n Busca un juego para crear una");
        row(
            "CHAT.ERRORS.NO_USER_DATA", [](const TextCatalog &c) { return c.chat().errors().noUserData(); },
            "No user data", "Sin datos del usuario");
        row(
            "GAME.PLATFORM", [](const TextCatalog &c) { return c.game().platform(); }, "Platform", "Plataforma");
        // Only the Spanish text ends in a blank. The comparison is exact, so trimming either the
        // data or the row would fail.
        row(
            "NOTIFICATIONS.INVITATION_TO_MATCH trailing blank",
            [](const TextCatalog &c) { return c.notifications().invitationToMatch(); },
            "You have a new invitation to:", "Tienes una invitacion para: ");
        row(
            "PROFILE.YOU", [](const TextCatalog &c) { return c.profile().you(); }, "You", "Perfil");
        // Each part of a key is one call, with its words joined in camel case.
        // PROFILE.USER_PAGE.INVITATIONS.TITLE has four parts and is read as
        // profile().userPage().invitations().title().
        row(
            "PROFILE.USER_PAGE.INVITATIONS.TITLE",
            [](const TextCatalog &c) { return c.profile().userPage().invitations().title(); },
            "Accept invitations from:", "Aceptar invitaciondes de:");
        row(
            "PROFILE.USER_PAGE.INVITATIONS.NO",
            [](const TextCatalog &c) { return c.profile().userPage().invitations().no(); }, "Please, let me alone",
            "Ya, dejame en paz");
        row(
            "PROFILE.USER_PAGE.ERRORS.IMG_SIZE misspelt",
            [](const TextCatalog &c) { return c.profile().userPage().errors().imgSize(); },
            "The image size cant' moore than 2mb", "La imagen no puede ser mayor de 2MB");
        row(
            "PROFILE.USER_PAGE.ERRORS.IMG_EXTENSION",
            [](const TextCatalog &c) { return c.profile().userPage().errors().imgExtension(); },
            "The extension is not valid, please use: 'JPG', 'PNG', 'JPEG'",
            "La extensión no es valida, por favor usa: 'JPG', 'JPEG'. 'PNG'");
        row(
            "FRIENDS.EMPTY", [](const TextCatalog &c) { return c.friends().empty(); }, "You have no friends yet",
            "Aun no tienes amigos");
        row(
            "REPORTS.TIP_4 dash", [](const TextCatalog &c) { return c.reports().tip4(); },
            QStringLiteral(u"Be as specific as possible \u2014 vague reports take longer to resolve."),
            QStringLiteral(u"Sé lo más específico posible \u2014 los reportes vagos tardan más en resolverse."));
        // PROFILE.YOU has the same English text, but its Spanish is "Perfil" and this one is "Tu".
        // Equal English wording does not make two keys interchangeable.
        row(
            "UTILS.YOU", [](const TextCatalog &c) { return c.utils().you(); }, "You", "Tu");
        row(
            "UTILS.YES", [](const TextCatalog &c) { return c.utils().yes(); }, "Yes", "Si");
        row(
            "ALERT.DELETE_MY_ACCOUNT", [](const TextCatalog &c) { return c.alert().deleteMyAccount(); },
            "Delete my account", "Borrar mi cuenta");
        row(
            "ERRORS.SERVER.REPORT_EXISTS", [](const TextCatalog &c) { return c.errors().server().reportExists(); },
            "Wait a minute \n You have reported this user", "Espera \n Ya has reportado a este usuario");
        row(
            "ERRORS.SERVER.IMAGE_DATA", [](const TextCatalog &c) { return c.errors().server().imageData(); },
            "There is a problem with the image data \n Please, try another image",
            "Hubo un problema al cargar esta imagen \nPor favor, suba otra imagen");
        row(
            "ERRORS.SERVER.IMAGE_TOO_LARGE", [](const TextCatalog &c) { return c.errors().server().imageTooLarge(); },
            "Image too large \n Maximum size is 2MB",
            "La imagen es muy pesada \n Por favor, suba una imagen de maximo 2MB");
        row(
            "ERRORS.SERVER.MESSAGE_TOO_LONG", [](const TextCatalog &c) { return c.errors().server().messageTooLong(); },
            "The message is too long", "El mensaje es demasiado largo");
        row(
            "ERRORS.SERVER.CONVERSATION_ENDED",
            [](const TextCatalog &c) { return c.errors().server().conversationEnded(); }, "This chat has ended",
            "Este chat ha terminado");
        row(
            "ERRORS.UI.MAIN", [](const TextCatalog &c) { return c.errors().ui().main(); },
            "Something went wrong while rendering the UI. Please try reloading the app.",
            "Algo salió mal al renderizar la UI. Por favor, recarga la app.");
        // The sign includes its variation selector. A text without it may look the same on screen
        // and would still fail.
        row(
            "SHARE.TITLE emoji", [](const TextCatalog &c) { return c.share().title(); },
            lightning + " Share this match!", lightning + " ¡Comparte esta partida!");
        row(
            "UPDATE.TITLE", [](const TextCatalog &c) { return c.update().title(); }, "NEW VERSION!", "¡NUEVA VERSIÓN!");
        row(
            "LIVE_ROOM.DIALOGS.OK", [](const TextCatalog &c) { return c.liveRoom().dialogs().ok(); }, "OK", "Aceptar");
        row(
            "LIVE_ROOM.DIALOGS.PUBLISH_CONTENT",
            [](const TextCatalog &c) { return c.liveRoom().dialogs().publishContent(); },
            "Would you like to publish your Camera & Mic ?", "¿Te gustaría publicar tu Cámara y Micrófono?");
        row(
            "LIVE_ROOM.ERROR", [](const TextCatalog &c) { return c.liveRoom().error(); }, "Error", "Error");
        row(
            "LAN.VIRTUAL_LAN", [](const TextCatalog &c) { return c.lan().virtualLan(); }, "Virtual LAN",
            "Red LAN Virtual");
        // The English text equals that of LAN.VIRTUAL_LAN while the Spanish one differs, so an
        // accessor reading the wrong one of the two keys is caught by the Spanish check alone.
        row(
            "LAN.TOGGLE_TITLE", [](const TextCatalog &c) { return c.lan().toggleTitle(); }, "Virtual LAN",
            "LAN Virtual");
        row(
            "LAN.STATUS.IN_USE", [](const TextCatalog &c) { return c.lan().status().inUse(); },
            "In use by another match", "En uso por otra partida");
        row(
            "LAN.STATUS.CONNECTING", [](const TextCatalog &c) { return c.lan().status().connecting(); },
            "CONNECTING...", "CONECTANDO...");
        // Empty braces are not a parameter mark. This is a fixed text whose accessor takes no
        // arguments, and both pairs have to come out unchanged.
        row(
            "UPDATER.NEW_VERSION_AVAILABLE braces",
            [](const TextCatalog &c) { return c.updater().newVersionAvailable(); }, "{} {} is available",
            "{} {} está disponible");
        row(
            "UPDATER.NEW_VERSION_LONG braces", [](const TextCatalog &c) { return c.updater().newVersionLong(); },
            "A new version is ready to download. This will download {} MB of data.",
            "Una nueva versión está lista para descargar. Esto descargará {} MB de datos.");
        row(
            "UPDATER.RESTART_WARNING line break", [](const TextCatalog &c) { return c.updater().restartWarning(); },
            "A restart is required to complete the installation.\nUnsaved changes will be lost. Restart now?",
            "Se requiere reiniciar para completar la instalación.\nLos cambios no guardados se perderán. "
            "¿Reiniciar ahora?");
    }

    void spotChecks()
    {
        QFETCH(QString, key);
        QFETCH(Accessor, accessor);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        // "REGISTER.SUB_LOGIN leading blank" becomes "REGISTER.SUB_LOGIN". Keys hold no blanks, so
        // a row without a note passes through whole.
        const QString plainKey = key.section(u' ', 0, 0);
        // The same text is read through the accessor, by its key and, for English, through its
        // entry. An accessor tied to the wrong key shows up as soon as the two texts differ.
        QCOMPARE(accessor(*en), english);
        QCOMPARE(accessor(*es), spanish);
        QCOMPARE(en->text(plainKey), english);
        QCOMPARE(es->text(plainKey), spanish);
        QCOMPARE(en->lookup(plainKey)->text(), english);
    }

    void parameterisedTextsAreFilled_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<TextArguments>("arguments");
        QTest::addColumn<Accessor>("accessor");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");

        // The arguments are given twice: by name for text(), by position for the accessor. The
        // accessor has to bind 3 to min and 20 to max, or it would say "Between 20 and 3".
        QTest::newRow("MIN_MAX_LENGTH numbers")
            << "FORM.VALIDATIONS.MIN_MAX_LENGTH" << TextArguments{{"min", 3}, {"max", 20}}
            << Accessor([](const TextCatalog &c) { return c.form().validations().minMaxLength(3, 20); })
            << "Between 3 and 20 characters"
            << "Entre 3 y 20 caracteres";
        QTest::newRow("MIN_LENGTH") << "FORM.VALIDATIONS.MIN_LENGTH" << TextArguments{{"count", 8}}
                                    << Accessor(
                                           [](const TextCatalog &c) { return c.form().validations().minLength(8); })
                                    << "Minimum 8 characters"
                                    << "Mínimo 8 caracteres";
        // The decimal point stays a point in Spanish too: values are written the same way in both
        // languages and not by the rules of the locale.
        QTest::newRow("MAX_VALUE decimal")
            << "FORM.VALIDATIONS.MAX_VALUE" << TextArguments{{"value", 2.5}}
            << Accessor([](const TextCatalog &c) { return c.form().validations().maxValue(2.5); })
            << "Maximum value: 2.5"
            << "Valor máximo: 2.5";
        // Filling does not judge the value. An age of -1 is written as it is given, so range
        // checks belong to the caller.
        QTest::newRow("MIN_AGE negative")
            << "FORM.VALIDATIONS.MIN_AGE" << TextArguments{{"age", -1}}
            << Accessor([](const TextCatalog &c) { return c.form().validations().minAge(-1); })
            << "Minimum age: -1 years"
            << "Edad mínima: -1 años";
        QTest::newRow("CREATE_MATCH.DURATION")
            << "CREATE_MATCH.DURATION" << TextArguments{{"minutes", 45}}
            << Accessor([](const TextCatalog &c) { return c.createMatch().duration(45); }) << "Duration: 45 minutes"
            << "Duración: 45 minutos";
        QTest::newRow("USER_WANTS_TO_CONNECT name first")
            << "CONNECTIONS.REQUESTS.USER_WANTS_TO_CONNECT" << TextArguments{{"name", "Ana"}}
            << Accessor([](const TextCatalog &c) { return c.connections().requests().userWantsToConnect("Ana"); })
            << "Ana wants to connect with you"
            << "Ana quiere conectar contigo";
        // A mark needs no blank around it. In Spanish it directly follows the inverted exclamation
        // mark, and the name is put in without adding anything.
        QTest::newRow("CONNECTION_REQUEST inverted mark")
            << "NOTIFICATIONS.CONNECTION_REQUEST" << TextArguments{{"name", "Ana"}}
            << Accessor([](const TextCatalog &c) { return c.notifications().connectionRequest("Ana"); })
            << "Ana wants to join your team!"
            << "¡Ana quiere sumarse a tu equipo!";
        QTest::newRow("CONNECTION_ACCEPTED")
            << "NOTIFICATIONS.CONNECTION_ACCEPTED" << TextArguments{{"name", "Ana"}}
            << Accessor([](const TextCatalog &c) { return c.notifications().connectionAccepted("Ana"); })
            << "Ana has joined your team! You can now play together."
            << "¡Ana se ha unido a tu equipo! Ya pueden jugar juntos.";
        // The accessor takes its values in the declared order, title and then link. The blank
        // before the line break is part of the text and stays, and the slashes of the link come
        // out unchanged.
        QTest::newRow("SHARE.TEXT blank, line break, emoji")
            << "SHARE.TEXT" << TextArguments{{"title", "Halo"}, {"link", "https://t.example/match/42"}}
            << Accessor([](const TextCatalog &c) { return c.share().text("Halo", "https://t.example/match/42"); })
            << controller + " Let's play Halo \n" + lightning + " Join now here: https://t.example/match/42"
            << controller + " Juguemos Halo \n" + lightning + " Unete aqui: https://t.example/match/42";
        QTest::newRow("SHARE.SUBJECT") << "SHARE.SUBJECT" << TextArguments{{"name", "Halo"}}
                                       << Accessor([](const TextCatalog &c) { return c.share().subject("Halo"); })
                                       << controller + " Let's play Halo" << controller + " Juguemos Halo";
        // The version is passed as text. A number could not hold its two dots.
        QTest::newRow("UPDATE.MESSAGE") << "UPDATE.MESSAGE" << TextArguments{{"version", "2.1.0"}}
                                        << Accessor([](const TextCatalog &c) { return c.update().message("2.1.0"); })
                                        << "Update tervalin to version 2.1.0 to keep playing."
                                        << "Actualiza tervalin a la versión 2.1.0 para seguir jugando.";
        QTest::newRow("LAN.ASSIGNED_IP") << "LAN.ASSIGNED_IP" << TextArguments{{"ip", "100.64.0.7"}}
                                         << Accessor(
                                                [](const TextCatalog &c) { return c.lan().assignedIp("100.64.0.7"); })
                                         << "Assigned IP: 100.64.0.7"
                                         << "IP Asignada: 100.64.0.7";
        QTest::newRow("NETBIRD_CLI.ERROR_DISCONNECT")
            << "NETBIRD_CLI.ERROR_DISCONNECT" << TextArguments{{"error", "timeout"}}
            << Accessor([](const TextCatalog &c) { return c.netbirdCli().errorDisconnect("timeout"); })
            << "Disconnect error: timeout"
            << "Error al desconectar: timeout";
        // A value is put in as it is: a mark inside it is not filled again.
        QTest::newRow("value holding a mark")
            << "FORM.VALIDATIONS.MIN_MAX_LENGTH" << TextArguments{{"min", "{max}"}, {"max", 5}}
            << Accessor([](const TextCatalog &c) { return c.form().validations().minMaxLength("{max}", 5); })
            << "Between {max} and 5 characters"
            << "Entre {max} y 5 caracteres";
        // Arguments the text does not declare are not filled in anywhere.
        QTest::newRow("undeclared argument ignored")
            << "CHAT.SAY_HI_TO" << TextArguments{{"name", "Ana"}, {"other", "x"}}
            << Accessor([](const TextCatalog &c) { return c.chat().sayHiTo(QStringLiteral("Ana")); }) << "Say hi to Ana"
            << "Di hola a Ana";
    }

    void parameterisedTextsAreFilled()
    {
        QFETCH(QString, key);
        QFETCH(TextArguments, arguments);
        QFETCH(Accessor, accessor);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        // The row whose value is {max} fails if the marks are replaced one name after another: min
        // would become {max}, and the next pass would make that 5, giving "Between 5 and 5
        // characters".
        QCOMPARE(en->text(key, arguments), english);
        QCOMPARE(es->text(key, arguments), spanish);
        QCOMPARE(accessor(*en), english);
        QCOMPARE(accessor(*es), spanish);
    }

    void everyAccessorGivesTheEntryOfItsKey()
    {
        const auto keys = compiledTextKeys();
        // The cast gives both sides the same type, which QCOMPARE asks for; size() returns an
        // unsigned std::size_t here.
        QCOMPARE(qsizetype(keys.size()), 462);
        for (std::size_t id = 0; id < keys.size(); ++id) {
            // The position in the compiled list is the numeric TextId. If the ids and the keys
            // slipped by one against each other, fixedText below would give the text of a
            // neighbour.
            const QString key = QString::fromLatin1(keys[id].key);
            for (const auto &texts : {en, es}) {
                const TextEntry *entry = texts->lookup(key);
                QVERIFY2(entry, qPrintable(key));
                // Texts with parameters are skipped because they have no finished text without
                // arguments. Their accessors are checked with values in
                // parameterisedTextsAreFilled.
                if (entry->isParameterised())
                    continue;
                QCOMPARE(texts->fixedText(TextId(id)), entry->text());
            }
        }
    }

    void fixedTextsKeepTheirBraces()
    {
        // Filling a fixed text changes nothing, whatever is passed.
        QCOMPARE(en->text(QStringLiteral("UPDATER.NEW_VERSION_AVAILABLE"), TextArguments{{"", "x"}, {"version", "2"}}),
                 QStringLiteral("{} {} is available"));
        // Undeclared marks in a parameterised text stay as they are.
        const auto custom = TextCatalog::fromJson(
            json("{'A.B': {'parameters': ['name'], 'text': '{name} {other} {} {name'}}"), AppLocale::en);
        // Only {name} is filled, with x. {other} and {} are not declared and the last {name lacks
        // its closing brace, so those three stay as they were.
        QCOMPARE(custom->text(QStringLiteral("A.B"), {{"name", "x"}}), QStringLiteral("x {other} {} {name"));
    }

    // Keys have to match exactly: the case counts, blanks are not trimmed, and the name of a
    // section or subsection alone is not a text.
    void unknownKeysFailClearly_data()
    {
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("lower case") << "general.back";
        QTest::newRow("section alone") << "GENERAL";
        QTest::newRow("subsection alone") << "FORM.VALIDATIONS";
        QTest::newRow("unknown") << "GENERAL.FRONT";
        QTest::newRow("trailing blank") << "GENERAL.BACK ";
        QTest::newRow("empty") << "";
        // clang-format on
    }

    void unknownKeysFailClearly()
    {
        QFETCH(QString, key);
        for (const auto &texts : {en, es}) {
            // lookup and text differ on purpose in how they fail: null here, an exception below.
            // Code that is not sure of a key can ask lookup first.
            QCOMPARE(texts->lookup(key), nullptr);
            // Caught by hand because the message is checked as well. QVERIFY_THROWS_EXCEPTION,
            // used further down, looks only at the type.
            try {
                texts->text(key);
                QFAIL("no failure for an unknown key");
            } catch (const UnknownTextKey &error) {
                QVERIFY2(QString::fromStdString(error.what()).contains(QStringLiteral("has no text ") + key),
                         error.what());
            }
            // Passing arguments makes no difference: an unknown key gives the same error type with
            // them as without.
            QVERIFY_THROWS_EXCEPTION(UnknownTextKey, texts->text(key, {{"name", "x"}}));
        }
    }

    void missingParametersFailClearly()
    {
        // A builder is not a text.
        QVERIFY_THROWS_EXCEPTION(MissingTextParameter, en->text(QStringLiteral("CHAT.SAY_HI_TO")));
        try {
            // min is given but max is not. The call has to throw, naming both the key and the
            // lacking parameter, instead of returning a text with {max} still in it.
            en->text(QStringLiteral("FORM.VALIDATIONS.MIN_MAX_LENGTH"), {{"min", 3}});
            QFAIL("no failure for a missing parameter");
        } catch (const MissingTextParameter &error) {
            QVERIFY2(
                QString::fromStdString(error.what()).contains(QStringLiteral("MIN_MAX_LENGTH needs the parameter max")),
                error.what());
        }
    }

    void argumentsAreWrittenPlainly_data()
    {
        QTest::addColumn<TextArgument>("argument");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("int") << TextArgument(42) << "42";
        QTest::newRow("negative") << TextArgument(-7) << "-7";
        // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. A
        // detour through double would give a last digit of 2 instead of 3.
        QTest::newRow("64-bit") << TextArgument(qint64(9007199254740993)) << "9007199254740993";
        // The largest 32-bit unsigned value. Taken as a signed int it would be written as -1.
        QTest::newRow("unsigned") << TextArgument(4294967295u) << "4294967295";
        QTest::newRow("double") << TextArgument(2.5) << "2.5";
        // A whole double is written without a point, so 2.0 reads the same as the integer 2.
        QTest::newRow("whole double") << TextArgument(2.0) << "2";
        // 0.1 has no exact binary form. The short text is wanted and not the long row of digits
        // that the stored value would give.
        QTest::newRow("tenth") << TextArgument(0.1) << "0.1";
        // The value is beyond the range of a 64-bit integer, so it cannot be written by converting
        // it to one first. All digits are spelled out instead of 1e+21.
        QTest::newRow("large double no exponent") << TextArgument(1e21) << "1000000000000000000000";
        QTest::newRow("text") << TextArgument(QStringLiteral(" a\nb ")) << " a\nb ";
        // A plain C string is read as UTF-8. Read as Latin-1, the two bytes of Ñ would become two
        // characters.
        QTest::newRow("utf-8") << TextArgument("Ñandú") << "Ñandú";
        // clang-format on
    }

    void argumentsAreWrittenPlainly()
    {
        QFETCH(TextArgument, argument);
        QFETCH(QString, expected);
        QCOMPARE(argument.text(), expected);
    }

    void malformedCatalogsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        // clang-format off
        QTest::newRow("not json") << json("{'A.B': ");
        QTest::newRow("array") << json("['A.B']");
        QTest::newRow("lower-case key") << json("{'a.b': 'x'}");
        // Keys have two to four parts. This row lies just below that range and the next one just
        // above it.
        QTest::newRow("one part") << json("{'AB': 'x'}");
        QTest::newRow("five parts") << json("{'A.B.C.D.E': 'x'}");
        // Two dots in a row leave a part with nothing in it. A dot at the start or the end does
        // the same, as the next two rows show.
        QTest::newRow("empty part") << json("{'A..B': 'x'}");
        QTest::newRow("leading dot") << json("{'.A.B': 'x'}");
        QTest::newRow("trailing dot") << json("{'A.B.': 'x'}");
        QTest::newRow("space in a part") << json("{'A.B C': 'x'}");
        QTest::newRow("hyphen in a part") << json("{'A.B-C': 'x'}");
        QTest::newRow("number entry") << json("{'A.B': 3}");
        // An entry is either a plain text or an object with a text and its parameters. The object
        // form needs a list that names at least one parameter, so the next row is refused too.
        QTest::newRow("object without parameters") << json("{'A.B': {'text': 'x'}}");
        QTest::newRow("empty parameters") << json("{'A.B': {'parameters': [], 'text': 'x'}}");
        QTest::newRow("parameter not a text") << json("{'A.B': {'parameters': [1], 'text': 'x'}}");
        // The mark in the text matches the declared name, so it is the name itself, with its
        // capital letter and its blank, that gets the entry refused.
        QTest::newRow("bad parameter name") << json("{'A.B': {'parameters': ['Na me'], 'text': '{Na me}'}}");
        // A name stands for one value, so declaring n twice is refused even though its mark is in
        // the text.
        QTest::newRow("repeated parameter") << json("{'A.B': {'parameters': ['n', 'n'], 'text': '{n}'}}");
        // Without this rule callers would have to supply a value that never shows up in the text.
        QTest::newRow("unused parameter") << json("{'A.B': {'parameters': ['n'], 'text': 'x'}}");
        // A.B cannot be a text and also the parent of A.B.C: one accessor would have to give both
        // a string and a subsection.
        QTest::newRow("text and subsection") << json("{'A.B': 'x', 'A.B.C': 'y'}");
        // clang-format on
    }

    void malformedCatalogsAreRefused()
    {
        QFETCH(QByteArray, data);
        // The exception means that the caller gets no catalog at all, not one with the bad entry
        // left out.
        QVERIFY_THROWS_EXCEPTION(CatalogError, TextCatalog::fromJson(data, AppLocale::en));
    }

    // The rows give the Spanish side. differencesAreFound compares it with an English catalog that
    // has A.B as a fixed text and A.C with min and max. The first row declares max before min and
    // still counts as the same, since the order of the names does not matter.
    void differencesAreFound_data()
    {
        QTest::addColumn<QByteArray>("spanish");
        QTest::addColumn<QStringList>("differences");
        // clang-format off
        QTest::newRow("same") << json("{'A.B': 'y', 'A.C': {'parameters': ['max', 'min'], 'text': '{max}{min}'}}")
                              << QStringList();
        QTest::newRow("missing key") << json("{'A.C': {'parameters': ['min', 'max'], 'text': '{min}{max}'}}")
                                     << QStringList{"A.B is missing in es"};
        QTest::newRow("extra key")
            << json("{'A.B': 'y', 'A.D': 'z', 'A.C': {'parameters': ['min', 'max'], 'text': '{min}{max}'}}")
            << QStringList{"A.D is missing in en"};
        // The message sorts the names: it says [max, min] although the English data declares min
        // first.
        QTest::newRow("missing parameter") << json("{'A.B': 'y', 'A.C': {'parameters': ['min'], 'text': '{min}'}}")
                                           << QStringList{"A.C has parameters [max, min] in en and [min] in es"};
        // A fixed text counts as one with no parameters and is shown as [], so turning a builder
        // into a plain text is reported like any other change of parameters.
        QTest::newRow("fixed instead of builder") << json("{'A.B': 'y', 'A.C': 'z'}")
                                                  << QStringList{"A.C has parameters [max, min] in en and [] in es"};
        QTest::newRow("extra parameter")
            << json("{'A.B': {'parameters': ['n'], 'text': '{n}'}, 'A.C': {'parameters': ['min', 'max'], 'text': '{min}{max}'}}")
            << QStringList{"A.B has parameters [] in en and [n] in es"};
        // clang-format on
    }

    void differencesAreFound()
    {
        QFETCH(QByteArray, spanish);
        QFETCH(QStringList, differences);
        const auto a = TextCatalog::fromJson(
            json("{'A.B': 'x', 'A.C': {'parameters': ['min', 'max'], 'text': '{min}-{max}'}}"), AppLocale::en);
        const auto b = TextCatalog::fromJson(spanish, AppLocale::es);
        // One call reports both directions: a key found only in the first catalog is missing in
        // es, and one found only in the second is missing in en.
        QCOMPARE(catalogDifferences(*a, *b), differences);
    }

    void compiledKeysDisagreeingWithDataAreFound()
    {
        // The full English data is the starting point, so the three edits below are the only
        // differences. A small inline catalog would report hundreds of other keys as missing.
        QFile file(QStringLiteral(":/i18n/en.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        object.remove(QStringLiteral("GENERAL.BACK"));
        object.insert(QStringLiteral("GENERAL.FRONT"), QStringLiteral("Front"));
        // insert replaces an entry that has the same key. This turns a text with the parameter
        // name into a fixed one, while the two edits above take a key away and add one that no
        // accessor knows.
        object.insert(QStringLiteral("CHAT.SAY_HI_TO"), QStringLiteral("Say hi"));
        // Loading has to succeed here. fromJson refuses malformed data, but whether the keys fit
        // the accessors is left to compiledKeyDifferences.
        const auto altered = TextCatalog::fromJson(QJsonDocument(object).toJson(), AppLocale::en);
        // The differences come sorted by key and not in the order of the edits: CHAT first, then
        // GENERAL.BACK, then GENERAL.FRONT.
        QCOMPARE(compiledKeyDifferences(*altered),
                 (QStringList{"CHAT.SAY_HI_TO has parameters [], the accessors expect [name]",
                              "GENERAL.BACK is missing", "GENERAL.FRONT has no accessor"}));
        // Its accessor for the missing key fails clearly instead of giving a blank.
        QVERIFY_THROWS_EXCEPTION(UnknownTextKey, altered->general().back());
    }
};

QTEST_GUILESS_MAIN(TestTextCatalog)
#include "test_text_catalog.moc"
