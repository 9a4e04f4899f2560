/*
 * Holds one named list of dialog parameters, split by kind into three deques that own their items
 * through unique_ptr. ReadItems takes the body of a definition block, Write takes a vector of
 * strings as its destination, and in between callers reach items by name or walk the deques. The
 * item classes are copyable records with public fields, and the prologue builders of a CAM read
 * selections and values straight from them.
 */
#pragma once
// The parameters a CAM declares: value items, radio groups and lookup tables, grouped in named lists
// (DIALOGITEMLIST: blocks of the definition).
#include "foundation/core/KeywordTable.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class cStdioFileArray;

namespace vemo {
class CamHost;
}

class Dialog_Radio_choice
{
public:
    Dialog_Radio_choice() = default;
    Dialog_Radio_choice(const Dialog_Radio_choice&) = default;
    Dialog_Radio_choice& operator=(const Dialog_Radio_choice&) = default;
    virtual ~Dialog_Radio_choice() = default;

    // An int flag, 0 by default, so a new choice starts out not grayed.
    int grayed = 0;
    std::string text;
};

// A group of choices with one selection. The selection counts from 0 here, while the equation
// prologues declare it counted from 1.
class Dialog_Radio
{
public:
    Dialog_Radio() = default;
    Dialog_Radio(const Dialog_Radio&) = default;
    Dialog_Radio& operator=(const Dialog_Radio&) = default;
    virtual ~Dialog_Radio() = default;

    int selected = 0; // outside the choices: nothing selected
    std::string name;
    std::string description;
    std::vector<Dialog_Radio_choice> choices;
};

class Dialog_Value
{
public:
    Dialog_Value() = default;
    Dialog_Value(const Dialog_Value&) = default;
    Dialog_Value& operator=(const Dialog_Value&) = default;
    virtual ~Dialog_Value() = default;

    std::string name;
    std::string description;
    // The dialog prologue starts from this number and may replace it by a stored or dialog value
    // before declaring it.
    double value = 0.0;
    std::string limitsText;
    std::string realizedText;
};

class Dialog_LookupTable
{
public:
    Dialog_LookupTable() = default;
    Dialog_LookupTable(const Dialog_LookupTable&) = default;
    Dialog_LookupTable& operator=(const Dialog_LookupTable&) = default;
    virtual ~Dialog_LookupTable() = default;

    // The item's keyword.
    static constexpr int kLut = kw::LUT;
    static constexpr int kSarLut = kw::SARLUT;

    std::string name;
    std::string description;
    std::string data; // lookup-table string
    std::string limitsText;
    int tableSize = 0;
    int interval = 0;
    double low = 0.0;
    double high = 0.0;
    // Holds kLut or kSarLut, so one class serves both keywords.
    int kind = kLut;
};

// The items sit behind unique_ptr, which cannot be copied, so the copy constructor and assignment
// have to be written out by hand. A new member must be added to both.
class DialogItemList
{
public:
    DialogItemList(vemo::CamHost* cam, const std::string& name);
    DialogItemList(const DialogItemList& other);
    DialogItemList& operator=(const DialogItemList& other);
    virtual ~DialogItemList();

    // Reads the body of a DIALOGITEMLIST: block up to and including ENDDIALOGITEMLIST:; 0 or -1.
    int ReadItems(cStdioFileArray& reader);
    void Write(std::vector<std::string>& out) const;

    std::string GetName() const { return myName; }
    std::string GetErrorText() const { return myErrorText; }
    vemo::CamHost* GetCam() const { return myCam; }
    void SetCam(vemo::CamHost* cam) { myCam = cam; }

    // The dialog prologue asks this of the current list, to pass over items of the other lists
    // that share a name with it.
    int HasItem(const std::string& name) const;
    int SetValue(const std::string& name, double value);
    int SetRadioSelection(const std::string& name, int index);
    int SetRealizedString(const std::string& name, const std::string& text);
    int SetLimitsText(const std::string& name, const std::string& text);
    // The name is a non-const reference, so the caller must pass a string of its own.
    std::string GetValueRealizedText(int index, std::string& name);
    std::string GetParameterSummary();
    bool HasLookupTable() const { return !myLookupTables.empty(); }
    int GetFirstLookupTableInterval() const;
    std::string GetFirstLookupTableDescription() const;
    std::string GetFirstLookupTableLimits() const;
    void DeleteAllItems();

    // Items in list order (front first).
    const std::deque<std::unique_ptr<Dialog_Radio>>& GetRadios() const { return myRadios; }
    const std::deque<std::unique_ptr<Dialog_Value>>& GetValues() const { return myValues; }
    const std::deque<std::unique_ptr<Dialog_LookupTable>>& GetLookupTables() const { return myLookupTables; }
    // These overloads hand out the owning deques themselves: erasing an entry destroys its item,
    // and raw pointers to it then dangle.
    std::deque<std::unique_ptr<Dialog_Radio>>& GetRadios() { return myRadios; }
    std::deque<std::unique_ptr<Dialog_Value>>& GetValues() { return myValues; }
    std::deque<std::unique_ptr<Dialog_LookupTable>>& GetLookupTables() { return myLookupTables; }

private:
    // Being nested, the reader can reach the private deques.
    class ItemReader;

    std::deque<std::unique_ptr<Dialog_Radio>> myRadios;
    std::deque<std::unique_ptr<Dialog_Value>> myValues;
    std::deque<std::unique_ptr<Dialog_LookupTable>> myLookupTables;
    std::string myName;
    std::string myErrorText;
    vemo::CamHost* myCam = nullptr;
};
