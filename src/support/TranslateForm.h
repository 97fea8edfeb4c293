// Translates a form's caption and its components' captions and hints through
// the installed translator, and switches their fonts to the translator's.
// Does nothing when no translator is installed. UI thread only.
#pragma once

class QWidget;

// Components carry their class-library settings as dynamic properties:
// "Tag" (an int; negative keeps a component untranslated) and, on a
// two-column table, "valueListEditor" (true makes it translate line by line).
// Components are the named objects (not "qt_..." ones) under the form; a
// widget with the property "Frame" set is a frame, whose own components are
// translated one level deep (the frame itself and frames inside it are not).
void TranslateForm(QWidget* form);
