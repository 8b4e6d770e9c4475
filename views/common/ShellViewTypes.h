#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QObject;

// What both panes show: bit n is the option of ordinal n.
enum TZibShellShowOption {
    soShowNethood,
    soShowRecycleBin,
    soShowErrorMessages,
    soShowHidden,
    soShowFiles,
    soShowContextMenuOnTop,
};
using TZibShellShowOptions = std::uint8_t;
constexpr TZibShellShowOptions ShowOption(TZibShellShowOption o) { return TZibShellShowOptions(1u << o); }

// File operations both panes report: bit n is the operation of ordinal n.
enum TZibShellOperation {
    sopCopy,
    sopMove,
    sopDrag,
    sopDrop,
    sopCut,
    sopPaste,
    sopDelete,
    sopRemove,
    sopAdd,
    sopRename,
};
using TZibShellOperations = std::uint16_t;
constexpr TZibShellOperations Operation(TZibShellOperation o) { return TZibShellOperations(1u << o); }

// Reported only when Files holds entries; Files belongs to the reporting view.
using TOnOperation = std::function<void(QObject* Sender, TZibShellOperations Operation, const QStringList& Files,
                                        const QString& Destination)>;

// The check state of an item in the views' checkboxes; its ordinal is the
// index of the item's state image (TZibSelectionStateImageList).
enum TZibCheckState {
    cstDummy,     // never answered
    cstNone,      // no checkbox: no usable file-system path
    cstChecked,   // ticked, itself or through a ticked folder above it
    cstUnchecked, // not ticked, nor anything below it
    cstGrayed,    // not ticked itself, but something below it is
};
