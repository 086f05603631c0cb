#pragma once

#include <QIcon>

namespace tarvik::admin {

// The pictures of the desktop's buttons and of the about box, drawn by the program itself
// (48 x 48, with a 96 x 96 form for high-resolution screens).
enum class Picture {
    Plan,          // clipboard with a ticked list
    Launch,        // gear with a start mark
    RawIn,         // material crate, arrow in
    RawOut,        // material crate, arrow out
    Requisition,   // crate to the workshop gear
    Return,        // gear back to the crate
    ProductIn,     // product carton, arrow in
    ProductOut,    // product carton, arrow out
    Sale,          // shopping cart
    SalesReturn,   // cart with a back arrow
    Query,         // sheet under a magnifier
    Requirements,  // checklist beside a crate
    Bom,           // product with its parts
    Stock,         // stacked crates
    ProductStock,  // stacked cartons
    Summary,       // bar chart
    Detail,        // ruled table
    Ledger,        // bound book
    Analysis,      // line chart
    CustomerChart, // person beside a bar chart
    Materials,     // crates
    Products,      // electric fan
    Categories,    // tree of folders
    Options,       // list with a gear
    Customers,     // two persons
    Suppliers,     // lorry
    Company,       // office building
    Password,      // key
    Roles,         // persons with a shield
    Backup,        // disk with a circular arrow
    Clearing,      // waste bin
    Import,        // spreadsheet with an arrow in
    Logo,          // the program's sign
};

QIcon desktopPicture(Picture picture);
// One size of it (logical pixels), for labels.
QPixmap desktopPixmap(Picture picture, int size, qreal devicePixelRatio = 1.0);

} // namespace tarvik::admin
