#pragma once
// The click handler that module tool bars give their "Обновить" buttons: it
// refreshes the list windows over the older grid that the main window's
// window bar shows. The bar is the tool bar "WindowsBar"; a child window is
// on it when its button (the window's property "WindowButton") lies in that bar.
class QObject;

// Sender: the button (a tool-bar action or button) that was clicked. Nothing
// happens for any other sender, or when its main window has no window bar;
// windows that are no older-grid lists (TFormBaseDBGrid) are left alone.
void RefreshWindowBarLists(QObject *Sender);
