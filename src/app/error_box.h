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

// The widths the box's text may take on a screen whose free area is `screenWidth` px wide, when
// `besideText` px of the box's width go to its icon, margins and frame. A long text wraps at
// `soft`: 500 px, or half the screen where that is less; it widens to `hard`, up to 1000 px and
// within the screen, only when wrapping at `soft` would make it taller than the screen. Neither is
// below 1 px, and `soft` is never above `hard`.
struct ErrorBoxTextWidths {
  int soft;
  int hard;
};
ErrorBoxTextWidths ErrorBoxTextWidthsFor(int screenWidth, int besideText);

// The box's text for an exception's message: the message with a full stop added when its last
// character sorts after ".", so "... value" ends in a full stop while "...!" or "..." stay as they
// are.
QString ErrorBoxText(std::string_view message);
