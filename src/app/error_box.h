// The application's error box: how an exception that left a handler is shown to the user. The
// window takes the box as a function so that tests can stand in for the modal dialog.
#pragma once

#include <QString>
#include <functional>
#include <string_view>

using ErrorBox = std::function<void(const QString& title, const QString& text)>;

// A modal box titled `title`, with the critical icon, `text` and an OK button. The text is shown
// as plain text whatever it holds (a typed "<b>" is two characters, never markup), wrapped to the
// screen, within words too when a word is wider than the box; the box keeps within the screen,
// and a text too long for it scrolls. Ctrl+C copies the text, as from the platform's message box.
void ShowCriticalBox(const QString& title, const QString& text);

// The box's text for an exception's message: the message with a full stop added when its last
// character sorts after ".", so "... value" ends in a full stop while "...!" or "..." stay as they
// are.
QString ErrorBoxText(std::string_view message);
