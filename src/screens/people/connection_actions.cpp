/*
 * Ties a user's relation to its one action: connectionActionLook() says how the button looks and
 * pressConnectionAction() what it does. Both switch over the same statuses, so a new status needs
 * a case in each. A press sends a command at once, opens the chat, or opens a dialog through
 * openDialog(), whose answer then sends the command. The user is only read here, so a new relation
 * has to come from elsewhere.
 */
#include "screens/people/connection_actions.h"

#include "components/feedback/overlay_host.h"
#include "components/i18n/language_follower.h"
#include "screens/people/people_icons.h"
#include "models/chat_user.h"
#include "models/route_names.h"
#include "realtime/realtime_protocol.h"
#include "router/router.h"
#include "screens/people/people_style.h"
#include "screens/people/respond_request_dialog.h"

#include <QJsonObject>

namespace {

// The one payload of the commands sent from here: asking, accepting, rejecting and cancelling all
// name the other user by id.
QJsonObject userData(const PublicUser &user)
{
    return QJsonObject{{QStringLiteral("user"), user.id}};
}

// context only serves to find the window's overlay. The answer is tied to the dialog, so it still
// works if the widget that was pressed goes away first.
void openDialog(QWidget *context, const PublicUser &user, const PeopleContext &people,
                const RespondRequestDialog::Texts &texts, const RespondRequestDialog::Look &look,
                std::function<void(int result)> answer)
{
    auto *dialog = new RespondRequestDialog(texts, look, user.name, QUrl(user.thumb), people.images);
    QObject::connect(dialog, &ModalBarrier::finished, dialog, std::move(answer));
    OverlayHost::of(context->window()).openModal(dialog);
}

} // namespace

// The switch has no default, so a compiler that checks enums can point out a status without a
// case.
ConnectionActionLook connectionActionLook(ConnectionStatus connection)
{
    const auto &texts = appTexts();
    const auto &requests = texts.connections().requests();
    switch (connection) {
    case ConnectionStatus::none:
        return {peoplestyle::colour::sendRequest, peopleicons::personAdd, requests.add(), true};
    case ConnectionStatus::requestSent:
        return {peoplestyle::colour::requestSent, AppIcon::check, requests.requested(), true};
    case ConnectionStatus::requestReceived:
        return {peoplestyle::colour::respond, peopleicons::pending, requests.pending(), true};
    case ConnectionStatus::partner:
        return {peoplestyle::colour::openChat, AppIcon::chatBubble, texts.chat().messages(), true};
    // The default look has shown false, which is what hides the button; the other cases set it to
    // true.
    case ConnectionStatus::blocked: return {};
    }
    // Reached only by a value outside the listed statuses, which is treated like a blocked user.
    return {};
}

void pressConnectionAction(QWidget *context, const PublicUser &user, const PeopleContext &people)
{
    switch (user.connection) {
    case ConnectionStatus::none:
        if (people.invoke)
            people.invoke(QString(realtime::commands::requestConnection), userData(user));
        return;
    case ConnectionStatus::requestSent: openCancelRequestDialog(context, user, people); return;
    case ConnectionStatus::requestReceived: openRespondRequestDialog(context, user, people); return;
    case ConnectionStatus::partner:
        // The router is a QPointer, which turns null when the router is destroyed, so a late press
        // does nothing.
        if (people.router) {
            const ChatUser chat{user.id, user.name, user.thumb, user.username};
            people.router->pushNamed(QString::fromLatin1(routes::names::userChat), QVariant::fromValue(chat));
        }
        return;
    case ConnectionStatus::blocked: return;
    }
}

void openRespondRequestDialog(QWidget *context, const PublicUser &user, const PeopleContext &people)
{
    const auto &requests = appTexts().connections().requests();
    RespondRequestDialog::Texts texts;
    texts.title = requests.acceptRequest();
    texts.message = requests.userWantsToConnect(user.username);
    texts.first = requests.reject();
    texts.second = requests.accept();
    // The answer comes when the dialog finishes, after this function may have returned. The
    // closure therefore copies invoke and the payload and keeps no reference to people or user.
    const PeopleContext::Invoke invoke = people.invoke;
    const QJsonObject data = userData(user);
    openDialog(context, user, people, texts, {peoplestyle::colour::reject, peoplestyle::colour::accept},
               [invoke, data](int result) {
                   if (!invoke || result == ModalBarrier::dismissed)
                       return;
                   // Dismissing has returned above and leaves the request pending; of the
                   // remaining results, accepted takes the request and any other rejects it.
                   invoke(result == ModalBarrier::accepted ? QString(realtime::commands::acceptRequest)
                                                           : QString(realtime::commands::rejectConnection),
                          data);
               });
}

// Here the second button, the accepting one, cancels the request and so has the reject colour. The
// first button and closing the dialog have the same effect: nothing is sent and the request
// stands.
void openCancelRequestDialog(QWidget *context, const PublicUser &user, const PeopleContext &people)
{
    const auto &texts = appTexts();
    RespondRequestDialog::Texts words;
    words.title = texts.connections().requests().wantToCancell();
    words.message = texts.connections().haveARequest(user.name);
    words.first = texts.utils().dismiss();
    words.second = texts.connections().requests().cancel();
    const PeopleContext::Invoke invoke = people.invoke;
    const QJsonObject data = userData(user);
    openDialog(context, user, people, words, {peoplestyle::colour::subtitle, peoplestyle::colour::reject},
               [invoke, data](int result) {
                   if (invoke && result == ModalBarrier::accepted)
                       invoke(QString(realtime::commands::cancelConnection), data);
               });
}
