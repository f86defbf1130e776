#pragma once

#include <QSettings>
#include <QString>

// The per-user store that stands in for the current user's registry hive: one
// file for every sub key, so the values of all programs of the library sit side
// by side. Like the registry, and unlike an ini file, it keeps the type of
// every value: a number stored under a name reads back as a number in any later
// process, never as text that happens to look like a position. The file lies
// where the settings of the user scope lie (QSettings::setPath for IniFormat
// moves it too).
QSettings OpenPlacementStore();

// The store's key of a value. Sub key levels ('\' or '/') become groups; a value
// name is one key, so the separators the store reads as levels are spelled out
// in it, and the unnamed value gets the name the registry editor shows for it.
QString PlacementStoreKey(const QString& subKey, const QString& valueName);
