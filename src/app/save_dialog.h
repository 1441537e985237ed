// The dialog that asks where to save the log. The window takes it as a function, as it takes the
// error box, so that tests can stand in for the modal dialog.
//
// The dialog is Qt's own on every system, made once while the window comes up, before generation
// can run, and kept for every save of the run. Made for the first time, it holds the window's
// thread for tens of milliseconds (its model of the file system, icons, MIME types); the system's
// own dialog on Windows is made afresh at each use, on the window's thread, and holds it for as
// long as the shell takes over its folders and drives, seconds at times: either would let the
// board's queue run dry while it generates. Qt's dialog reads folders on a thread of its own.
#pragma once

#include <QString>

class QWidget;

// Makes the window's save dialog, hidden, unless it has one.
void PrepareSaveDialog(QWidget* window);

// The folder a save starts in: `lastFolder`, the folder of the last save of this run, while it
// still exists; otherwise the user's documents folder, or their home folder where there is none.
// Never the working folder, which may be the install folder, or anywhere.
QString SaveStartFolder(const QString& lastFolder);

// Asks for a file to save the log to, in SaveStartFolder with `suggestedName` in the name field;
// an empty name when the user cancels. Nothing of it is kept between runs.
QString AskSaveFileName(QWidget* parent, const QString& suggestedName);
