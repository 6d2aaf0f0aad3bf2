#pragma once
// Which handset file a name stands for. The handset tells its files apart by the Shift_JIS bytes
// of their names, and the CP932 table is not one-to-one: 〜 and ～ (and −/－, ‖/∥, —/―, ¢/￠,
// £/￡, ¬/￢) encode to the same bytes, and some bytes decode to a character that encodes back
// to other bytes (87 90, the ≒ of row 13, comes back as 81 E0). Names are therefore compared as
// bytes, never as decoded text.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "AirHFile.h"

namespace airh {

// The bytes that name a record's file, or its type, to the handset: the listing's own bytes, or
// for a record no listing made, its text in Shift_JIS. No value when that text is absent or has
// no Shift_JIS form.
std::optional<std::string> handsetNameBytes(const AirHFile& file);
std::optional<std::string> handsetTypeBytes(const AirHFile& file);

// The name an upload of localPath stores the file under: the last component of the path
// ("/a/b/" gives "b").
std::string uploadName(const std::string& localPath);

// The position in listing of the file that an upload of localPath would replace: the first one
// held under the very bytes the upload would be stored under. No value when there is none; a
// local name without a Shift_JIS form replaces nothing, as the upload refuses it anyway.
std::optional<std::size_t> fileReplacedByUpload(const std::vector<AirHFile>& listing,
                                                const std::string& localPath);

// The positions in listing of the files that a name typed by a person stands for: every file
// whose shown name is written with the same Shift_JIS bytes as the typed one. So "メモ〜.txt"
// finds the file shown as "メモ～.txt", and "≒.txt" finds both a file named 87 90 and one named
// 81 E0, which are shown alike. Letter case counts; a name without a Shift_JIS form finds nothing.
std::vector<std::size_t> filesShownAs(const std::vector<AirHFile>& listing,
                                      const std::string& typedName);

// The files of sent (as AirHPhone::sentFiles gives them) that listing, read after the upload, does
// not show whole: under the very name bytes they were sent under, with the size that was sent.
// The handset acknowledges no upload, so this is how one is confirmed.
std::vector<AirHFile> filesNotStoredWhole(const std::vector<AirHFile>& listing,
                                          const std::vector<AirHFile>& sent);

}  // namespace airh
