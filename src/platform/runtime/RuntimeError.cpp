/*
 * Turns runtime error numbers into exceptions that carry a readable text. A throw through Raise
 * builds a RuntimeError, whose constructor fills an empty description from a fixed number-to-text
 * table; a caller's own non-empty description wins over the table. The one-line text for what() is
 * put together only when somebody asks for it, then kept in the exception.
 */
#include "platform/runtime/RuntimeError.h"

#include <unordered_map>

namespace rt {

namespace {

// The map is built on the first call and lives until the program ends, so the returned reference
// stays good between calls. Each number is a key and can hold one text only, while two numbers may
// share a text, as 7 and 31001 do.
const std::unordered_map<int32_t, const char*>& Texts()
{
    // Our own wording for the numbers the program meets.
    static const std::unordered_map<int32_t, const char*> texts = {
        {3, "Return without GoSub"},
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {10, "This array is fixed or temporarily locked"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {28, "Out of stack space"},
        {35, "Sub or Function not defined"},
        {48, "Error in loading DLL"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {92, "For loop not initialized"},
        {93, "Invalid pattern string"},
        {94, "Invalid use of Null"},
        {321, "Invalid file format"},
        {339, "Component not correctly registered, or a file is missing"},
        {340, "Control array element does not exist"},
        {360, "Object already loaded"},
        {364, "Object was unloaded"},
        {372, "Failed to load control from the library"},
        {380, "Invalid property value"},
        {381, "Invalid property array index"},
        {382, "Property cannot be set at run time"},
        {383, "Property is read-only"},
        {384, "A form can't be moved or sized while minimized or maximized"},
        {387, "Property cannot be set on this control"},
        {400, "Form already displayed; can't show modally"},
        {401, "Can't show non-modal form when modal form is displayed"},
        {402, "Must close or hide topmost modal form first"},
        {422, "Property not found"},
        {423, "Property or method not found"},
        {424, "Object required"},
        {429, "Component can't create object"},
        {430, "Class does not support Automation or does not support expected interface"},
        {438, "Object doesn't support this property or method"},
        {440, "Automation error"},
        {445, "Object doesn't support this action"},
        {449, "Argument not optional"},
        {450, "Wrong number of arguments or invalid property assignment"},
        {451, "Property let procedure not defined and property get procedure did not return an object"},
        {458, "Variable uses an Automation type not supported"},
        {462, "The remote server machine does not exist or is unavailable"},
        {480, "Can't create AutoRedraw image"},
        {482, "Printer error"},
        {483, "Printer driver does not support specified property"},
        {484, "Problem getting printer information from the system"},
        {486, "Can't print form image to this type of printer"},
        {735, "Can't save file to TEMP"},
        {744, "Search text not found"},
        {746, "Replacements too long"},
        {1144, "Invalid sort key"},
        {31001, "Out of memory"},
        {31004, "No object"},
        {31018, "Class is not set"},
        {32755, "Dialog cancelled"},
    };
    return texts;
}

}  // namespace

// Looks the number up and falls back to one general text, so zero, negative and unlisted numbers
// also get a non-empty answer: 11 gives "Division by zero", 12 the general text.
QString ErrorText(int32_t number)
{
    const auto& texts = Texts();
    auto it = texts.find(number);
    // Latin-1 reads one byte as one character, so the table's texts must stay within it; a UTF-8
    // accent there would come out as two characters.
    if (it != texts.end())
        return QString::fromLatin1(it->second);
    return QStringLiteral("Application-defined or object-defined error");
}

// The lookup takes the parameter, not number_, so it doesn't depend on the order in which the
// fields are declared.
RuntimeError::RuntimeError(int32_t number, QString source, QString description,
                           QString helpFile, int32_t helpContext)
    : number_(number),
      source_(std::move(source)),
      description_(description.isEmpty() ? ErrorText(number) : std::move(description)),
      helpFile_(std::move(helpFile)),
      helpContext_(helpContext)
{
}

const char* RuntimeError::what() const noexcept
{
    // Empty means not built yet; the " - " in the finished text keeps it from ever being empty
    // again. Number 13 with no description of its own gives "13 - Type mismatch". Source and help
    // details are left out.
    if (what_.empty())
        what_ = (QString::number(number_) + QStringLiteral(" - ") + description_).toStdString();
    // The pointer leads into this object's own string, so it must not be used after the exception
    // is gone.
    return what_.c_str();
}

// Never returns: control leaves by the throw, so code after a call is not reached.
void Raise(int32_t number, const QString& source)
{
    throw RuntimeError(number, source);
}

}  // namespace rt
