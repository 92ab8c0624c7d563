#pragma once

class QWidget;

// Roles of the kit's own widgets for screen readers, where the stock role
// would be a bare "client" or "button": texts are labels, titles headings,
// the drop-down a combo box with its value and an open action, a platform
// chip a check box, toasts alerts and the modal layers dialogs. Installed once
// by applyAppTheme; a second call does nothing. It also makes the application's
// own node list the pop-ups that are open (menus, drop-downs, the date picker):
// Qt's leaves every pop-up window out, so a screen reader walking the tree
// never meets them.
void installKitAccessibility();

// Makes a pop-up window of ours a child of the application's node for screen
// readers, with the role given (its name is its accessible name). Call it in
// the pop-up's constructor.
void markAsPopup(QWidget *popup, int role);

// Makes a text a heading for screen readers (a page or section title drawn
// with PlainText). Call it before the text is first shown: its role is read once.
void markAsHeading(QWidget *text);

// Tells screen readers that an alert or a dialog has just appeared.
void announceAlert(QWidget *alert);
void announceDialog(QWidget *dialog);
