// Translates a form's caption and its components' captions and hints through
// the installed translator, and switches their fonts to the translator's.
// Does nothing when no translator is installed. UI thread only.
#pragma once

class QWidget;

// Components carry their class-library settings as dynamic properties:
// "Tag" (an int; negative keeps a component untranslated) and, on a
// two-column table, "valueListEditor" (true makes it translate line by line).
void TranslateForm(QWidget* form);
