#pragma once
// The save command of a book whose own checks can refuse a row's post.
class TFormBaseCxGrid;

// A silent refusal (EAbort) keeps the row in edit state; a refusal with a
// message shows it and keeps the row as well.
void ShowPostRefusals(TFormBaseCxGrid *Window);
