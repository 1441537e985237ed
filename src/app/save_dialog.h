// The dialog that asks where to save the log. The window takes it as a function, as it takes the
// error box, so that tests can stand in for the modal dialog.
//
// Qt's file dialog, made for the first time in a process, holds the window's thread for tens of
// milliseconds (its model of the file system, icons, MIME types), long enough for the board's
// queue to run dry while it generates. So one dialog is made while the window comes up, before
// generation can run, and kept for every save of the run.
#pragma once

#include <QString>

class QWidget;

// Makes the window's save dialog, hidden, unless it has one.
void PrepareSaveDialog(QWidget* window);

// Asks for a file to save the log to, starting at `suggested`; an empty name when the user
// cancels. Nothing of it is kept between runs.
QString AskSaveFileName(QWidget* parent, const QString& suggested);
