// The intermediate footprint tree of a PCB design: one pattern definition per
// component, holding its pads and vias and, per layer, its lines, arcs, texts
// and fills, all taken while the component sits at the origin, unrotated, on
// the top side. Trees are compared by a 32-bit signature and, where
// signatures agree, by their contents, so that identical footprints are
// written once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/PcbApi.h"
#include "common/TextFile.h"

namespace pcb {
class TPCBObject;
class TPcbComponent;
class TPcbPad;
class TPcbVia;
class TPcbText;
}  // namespace pcb

namespace translator {

class TOrvexExporter;

// The collation of the sorted lists: case-insensitive (ASCII), byte by byte,
// with every character that is neither a digit nor a letter (among them '-'
// and '_', ordered by their codes) before the digits, the digits before the
// letters, and the characters above 127 last, by their codes. A text sorts
// before every longer text it begins. It uses no locale, so it is the same on
// every platform. "10" sorts before "2": numbers compare as text.
int CompareKeys(std::string_view a, std::string_view b);

struct TKeyLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareKeys(a, b) < 0; }
};

// Entries in ascending key order; a key equal (under the collation) to one
// the list holds adds nothing.
template <class T>
class TSortedList {
public:
    // False, and the object is dropped, when the key is present.
    bool Add(const std::string& key, std::unique_ptr<T> object) {
        return Entries_.emplace(key, std::move(object)).second;
    }
    bool Contains(const std::string& key) const { return Entries_.count(key) != 0; }
    // The object filed under the key, or none.
    const T* Find(const std::string& key) const {
        const auto at = Entries_.find(key);
        return at == Entries_.end() ? nullptr : at->second.get();
    }
    size_t Size() const { return Entries_.size(); }
    auto begin() const { return Entries_.begin(); }
    auto end() const { return Entries_.end(); }

private:
    std::map<std::string, std::unique_ptr<T>, TKeyLess> Entries_;
};

// The base of the tree's objects.
class TOrvexObject {
public:
    explicit TOrvexObject(pcbapi::THandle handle) : Handle(handle) {}
    virtual ~TOrvexObject() = default;
    TOrvexObject(const TOrvexObject&) = delete;
    TOrvexObject& operator=(const TOrvexObject&) = delete;

    virtual void ComputeSignature() { Signature = -1; }
    // Takes the object's fields from its wrapper, read from the host: a
    // wrapper of the class the object's kind selects.
    virtual void ReadFrom(const pcb::TPCBObject&) {}
    virtual void Write(common::TTextFile&) const {}
    // True when both objects would write the same record and have the same
    // fields: what equal signatures only suggest.
    virtual bool SameContents(const TOrvexObject& other) const;

    // A 16-bit check value of the text: its length, then per character a
    // rotation left by one bit and an exclusive-or with the character's code.
    static uint16_t NameSignature(std::string_view text);

    // The board's display unit, asked of the host each time.
    bool IsImperial() const;
    // The exporter whose style lists and layer list the object uses.
    void Link(const TOrvexExporter& exporter) { Links_ = &exporter; }
    // The style of a pad of the footprint being analysed.
    std::string FindPadStyle(const pcb::TPcbPad& pad) const;
    std::string FindViaStyle(const pcb::TPcbVia& via) const;
    std::string FindTextStyle(const pcb::TPcbText& text) const;

    std::string TypeName = "Base Object";
    pcbapi::THandle Handle = 0;
    int32_t Signature = 0;
    std::string NetName;

protected:
    const TOrvexExporter* Links_ = nullptr;
};

class TOrvexPad : public TOrvexObject {
public:
    explicit TOrvexPad(pcbapi::THandle handle) : TOrvexObject(handle) { TypeName = "Pad"; }
    void ComputeSignature() override;
    void ReadFrom(const pcb::TPCBObject& source) override;
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    std::string Name;
    int32_t PadNumber = 0;
    std::string StyleName;
    pcbapi::TCoord X = 0, Y = 0;
    double Rotation = 0;
};

class TOrvexVia : public TOrvexObject {
public:
    explicit TOrvexVia(pcbapi::THandle handle) : TOrvexObject(handle) { TypeName = "Via"; }
    void ComputeSignature() override;
    void ReadFrom(const pcb::TPCBObject& source) override;
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    std::string StyleName;
    pcbapi::TCoord X = 0, Y = 0;
};

class TOrvexLine : public TOrvexObject {
public:
    explicit TOrvexLine(pcbapi::THandle handle) : TOrvexObject(handle) { TypeName = "Line"; }
    void ComputeSignature() override;
    void ReadFrom(const pcb::TPCBObject& source) override;
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    pcbapi::TCoord X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Width = 0;
};

class TOrvexArc : public TOrvexObject {
public:
    explicit TOrvexArc(pcbapi::THandle handle);
    void ComputeSignature() override;
    void ReadFrom(const pcb::TPCBObject& source) override;
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    pcbapi::TCoord X = 0, Y = 0, Radius;
    double StartAngle = 0, SweepAngle = 90;
    pcbapi::TCoord LineWidth;
};

class TOrvexText : public TOrvexObject {
public:
    explicit TOrvexText(pcbapi::THandle handle) : TOrvexObject(handle) { TypeName = "Text"; }
    void ComputeSignature() override;
    void ReadFrom(const pcb::TPCBObject& source) override;
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    pcbapi::TCoord X = 0, Y = 0;
    std::string Text;
    std::string StyleName;
    double Rotation = 0;
    bool Mirrored = false;
};

// A fill as the four corners of its unrotated rectangle.
class TOrvexPcbPoly : public TOrvexObject {
public:
    explicit TOrvexPcbPoly(pcbapi::THandle handle) : TOrvexObject(handle) { TypeName = "PCB Poly"; }
    void ComputeSignature() override;
    void ReadFrom(const pcb::TPCBObject& source) override;
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    std::vector<std::pair<pcbapi::TCoord, pcbapi::TCoord>> Points;
};

// The component's placement as found, before it was moved to the origin.
struct TPlacement {
    pcbapi::TCoord X = 0, Y = 0;
    double Rotation = 0;
    // The component is placed turned over (on the bottom side) in the file.
    bool Flipped = false;
};

// A child of a component, read once for the pattern: its kind, and its
// wrapper (none for a kind without a wrapper class).
struct TComponentChild {
    pcbapi::THandle Handle = 0;
    uint8_t Kind = 0;
    std::unique_ptr<pcb::TPCBObject> Object;
};

// The primitives of one host layer of a footprint.
class TOrvexLayerContents : public TOrvexObject {
public:
    TOrvexLayerContents(pcbapi::THandle component, uint8_t hostLayer, int32_t layerNumber);
    void ComputeSignature() override;
    // Takes the layer's objects from the component's children, in their
    // order.
    void Load(const pcb::TPcbComponent& component, const std::vector<TComponentChild>& children);
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;
    // The designator, type and value attributes, placed by the footprint's
    // extent (its designator and comment texts left out) in its own frame.
    void WritePatternAttrs(common::TTextFile& file) const;

    int32_t LayerNumber;
    uint8_t HostLayer;
    TPlacement Placement;
    TSortedList<TOrvexObject> Objects;

private:
    void AddDistinct(std::unique_ptr<TOrvexObject> object);
};

class TOrvexPatternDef : public TOrvexObject {
public:
    explicit TOrvexPatternDef(pcbapi::THandle component) : TOrvexObject(component) { TypeName = "Pattern Def"; }
    void ComputeSignature() override;
    // Reads the component and its children from the host.
    void Load();
    void Write(common::TTextFile& file) const override;
    bool SameContents(const TOrvexObject& other) const override;

    // The pads of the multi-layer list, in list order.
    std::vector<const TOrvexPad*> Pads() const;

    TPlacement Placement;
    std::string UniqueName;
    std::string BaseName;
    // The name under which the pattern is written; the exporter sets it.
    std::string RefName;
    TSortedList<TOrvexObject> MultiLayerObjects;
    TSortedList<TOrvexLayerContents> LayerContents;
    int32_t PadCount = 0;
};

}  // namespace translator
