#pragma once
// The small pictures of the entry window: upload states, how a trip was entered, the breeding
// page's marker and the record navigator's buttons. Drawn once, so they look the same everywhere.
#include <QIcon>

namespace vak {

class EntryIcons {
public:
    enum Picture {
        NotUploaded,
        Uploaded,
        UploadAgain,
        EnteredHere,      // IFACE 1
        InterfaceZero,    // IFACE 0
        TextImport,       // IFACE 3: approved text-file import
        OldVersionImport, // IFACE 2: approved old-version import
        AwaitingApproval, // IFACE 998 or 999
        BreedingMarker,
        FlagOn, // a ticked property in a list
        FlagOff,
        NavFirst,
        NavPrior,
        NavNext,
        NavLast,
        NavInsert,
        NavDelete,
        NavPost,
        NavCancel,
        PictureCount
    };

    static QIcon icon(Picture picture);
    // Width and height of the pictures in grid cells.
    static constexpr int Size = 16;
};

} // namespace vak
