#pragma once
// Layout of the version record every program carries in its own ELF section.
//
// The record is one byte string: the magic text, then pairs of key and value, each text
// UTF-8 and ended by a NUL byte. A key is a language block and a value name joined by a
// backslash, e.g. "040604E4\FileVersion".

// The section that holds the record.
#define VAK_VERSION_RECORD_SECTION ".vakversion"

// First text of every record; a new layout gets a new magic.
#define VAK_VERSION_RECORD_MAGIC "VAKVER1"

// The language block the programs write and read (Danish, code page 1252).
#define VAK_VERSION_RECORD_LANGUAGE "040604E4"

#if defined(__has_attribute)
#if __has_attribute(retain)
#define VAK_VERSION_RECORD_RETAIN __attribute__((retain))
#endif
#endif
#ifndef VAK_VERSION_RECORD_RETAIN
#define VAK_VERSION_RECORD_RETAIN
#endif

// Defines the program's record from a string literal of NUL-separated texts
// (starting with VAK_VERSION_RECORD_MAGIC "\0"); kept by compiler and linker.
#define VAK_VERSION_RECORD(texts)                                                                                      \
    __attribute__((used, section(VAK_VERSION_RECORD_SECTION)))                                                         \
    VAK_VERSION_RECORD_RETAIN const char vakVersionRecord[] = texts
