// What screen readers say for the controls of the conversion page.
#pragma once

class QWidget;

// The controls that get an accessible name and description. The window
// fills this in from its own members, so this file needs nothing of it.
struct AccessibleControls {
    QWidget* upperBox;
    QWidget* lowerBox;
    QWidget* encodeButton;
    QWidget* decodeButton;
    QWidget* percentMode;
    QWidget* backslashMode;
    QWidget* upperGroup;
    QWidget* lowerGroup;
    QWidget* lookupButton;
    QWidget* updateButton;
    QWidget* exitButton;
};

// Gives both text boxes, both mode buttons and the Encode and Decode buttons
// an accessible name and description. The button captions end in arrows,
// which a screen reader would read out; the names leave them off.
void SetAccessibleTexts(const AccessibleControls& controls);
