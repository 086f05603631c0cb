#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QKeyEvent;
class QObject;

namespace tarvik::bills {

// What the keys of a document editor (a stock bill, a production plan) act on. Both editors share
// one key map: Ctrl+A/E/S on the tool bar, Esc cancels or exits, Delete deletes while browsing,
// the function keys of the lines, Enter moves on or presses a focused button.
struct DocumentKeyTargets {
    const QHash<QString, QAction *> *actions = nullptr; // the tool bar's actions by name
    std::function<bool()> inEntry;
    std::function<bool()> gridEditing;        // a cell being edited takes its own Esc
    std::map<int, std::function<void()>> functionKeys; // F9, F10, … of the lines
    std::function<bool(QObject *)> takesEnter; // a box of the editor's own that handles Enter itself
};

// true when the key was taken.
bool handleDocumentKey(QKeyEvent *key, QObject *watched, const DocumentKeyTargets &targets);

// Triggers an enabled, visible action; false otherwise.
bool triggerAction(QAction *action);

} // namespace tarvik::bills
