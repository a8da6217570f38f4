// The readable source form of form streams, in the classic text layout:
//
//   object frmAlert: TFRMALERT
//     Caption = 'Hello'#13#10'world'      strings: '' for a quote, #n for a code
//     Font.Style = [fsBold, fsItalic]     sets
//     Items.Strings = (                   lists of values
//       'One'
//       'Two')
//     Picture.Data = {0A1B2C}             binary blocks in hex
//     PngImage.Data = {@lobby/ca1.png}    ... or a file's bytes, found in the
//                                         include folders; hex and files mix
//                                         in order: {0954506E67 @a.png}
//     Columns = <                         collections
//       item
//         Width = 40
//       end>
//     Tag = 7                             integers; 1.5 floats; True/False; nil
//     object btnOk: TButton               child objects after the properties
//     end
//   end
//
// Text is UTF-8, so Arabic captions are written as they read; "//" starts a
// comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/pack/form_stream.h"

namespace vcl {

// A form read from its text: the tree, and the bytes that its binary values
// point to (they live as long as this object).
struct ParsedForm {
    std::unique_ptr<FormNode> root;
    std::vector<std::vector<std::uint8_t>> blocks;
};

struct FormTextError {
    int line = 0;
    std::string message;

    // "line 12: expected '=' after property name"
    std::string describe() const;
};

struct FormTextOptions {
    // The folders where "@name" file references in binary data are looked up,
    // in order. Names are relative ("lobby/ca1.png") and may not climb out
    // with "..".
    std::vector<std::string> includeDirs;
    // When set, reads the file of a reference instead of the include folders:
    // false when there is no such file.
    std::function<bool(const std::string& name, std::vector<std::uint8_t>* bytes)> readFile;
};

// Reads the text form of one form. False with the first error in *error; a
// file reference that is in none of the include folders is an error.
bool parseFormText(const std::string& text, ParsedForm* out, FormTextError* error,
                   const FormTextOptions& options = FormTextOptions());

// The canonical text form of a form tree: two-space indentation, "\n" line ends,
// collection items ordered by property name.
std::string formToText(const FormNode& root);

// The binary stream ("TPF0") of a form tree, each value in the smallest type
// that keeps it. False with a message when a name or value has no binary form
// (empty property name, a name or identifier over 255 bytes).
bool writeFormStream(const FormNode& root, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace vcl
