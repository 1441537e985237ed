// The dialog that asks where to save the log. The window takes it as a function, as it takes the
// error box, so that tests can stand in for the modal dialog.
#pragma once

#include <QString>

class QWidget;

// Asks for a file to save the log to, starting at `suggested`; an empty name when the user
// cancels. Nothing of it is kept between runs.
QString AskSaveFileName(QWidget* parent, const QString& suggested);
