#pragma once

class QWidget;

// A form page opens with the keyboard on its first field: `field` takes the focus the first
// time `page` is shown (coming back to the page later leaves the focus where the user put it).
// When the field is hidden then (a form that shows once its data is there), call
// focusFirstField once it shows.
void focusFirstFieldOnOpen(QWidget *page, QWidget *field);

// Gives `field` the keyboard now, or when its window next becomes active; a group of controls
// gives it to its first Tab stop.
void focusFirstField(QWidget *field);
