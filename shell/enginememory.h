#pragma once

#include <QString>

class QWebPage;

// The web engine's memory in a program whose pages all come from its own resource bundle.
namespace EngineMemory {

// Sizes the engine's caches for the bundle: no page kept for going back (every page is built
// again from the bundle, which is cheap), and an object cache that holds the bundle's files.
void configure();

// Every few page loads of this page object, empties the engine's memory caches once the load
// is over. Each page leaves several megabytes (its document, styles and scripts) that the
// engine's collector otherwise lets pile up to almost twice the memory of one page.
void releaseEveryFewLoads(QWebPage *page);

// Where the pages' local storage is kept between runs: in the per-user data folder, beside
// the upgrade backups.
QString localStorageFolder();

// Turns the pages' local storage on and keeps it in localStorageFolder(), so that what the
// pages remember (the port settings, the language) outlives the run. Before the first page.
void keepLocalStorage();

} // namespace EngineMemory
