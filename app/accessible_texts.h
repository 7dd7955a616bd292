// What screen readers say for the controls of the conversion page.
#pragma once

class TForm1;

// Gives both text boxes, both mode buttons and the Encode and Decode buttons
// an accessible name and description. The button captions end in arrows,
// which a screen reader would read out; the names leave them off.
void SetAccessibleTexts(TForm1& form);
