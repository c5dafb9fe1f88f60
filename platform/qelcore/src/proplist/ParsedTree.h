#pragma once

#include <cstdint>

#include <pugixml.hpp>

// Two ways for the property-list reader to walk a tree the parser built; the
// reader is written once over either (it is a template over the way).
namespace qelcore::proplist::parsedtree {

// Through the parser's interface: every question to a node is a call into
// its library. Works with any build of the library.
struct LibraryCalls {
  using Node = pugi::xml_node;
  using Attribute = pugi::xml_attribute;

  static Node Of(pugi::xml_node node) { return node; }
  static pugi::xml_node Handle(Node node) { return node; }
  static bool IsPresent(Node node) { return node; }
  static bool IsPresent(Attribute attribute) { return attribute; }
  static pugi::xml_node_type Type(Node node) { return node.type(); }
  static const char* Name(Node node) { return node.name(); }
  static const char* Value(Node node) { return node.value(); }
  static Node FirstChild(Node node) { return node.first_child(); }
  static Node NextSibling(Node node) { return node.next_sibling(); }
  static Node Parent(Node node) { return node.parent(); }
  // Nothing to fetch ahead: the records are not known this way.
  static void FetchAhead(Node) {}
  static Attribute FirstAttribute(Node node) { return node.first_attribute(); }
  static Attribute NextAttribute(Attribute attribute) { return attribute.next_attribute(); }
  static const char* Name(Attribute attribute) { return attribute.name(); }
  static const char* Value(Attribute attribute) { return attribute.value(); }
};

// By reading the parser's node and attribute records where they lie, with no
// call: the records below are those of the library's usual build (not its
// compact one). RecordsMatchTheLibrary tells whether the library the program
// runs with lays its records out so; only then may this way be used.
struct RecordReads {
  struct AttributeRecord {
    std::uintptr_t header;
    char* name;
    char* value;
    AttributeRecord* previousCyclic;
    AttributeRecord* next;
  };
  struct NodeRecord {
    std::uintptr_t header;  // the node's type in the low four bits
    char* name;             // null for none, as value
    char* value;
    NodeRecord* parent;
    NodeRecord* firstChild;
    NodeRecord* previousSiblingCyclic;
    NodeRecord* nextSibling;
    AttributeRecord* firstAttribute;
  };
  using Node = const NodeRecord*;
  using Attribute = const AttributeRecord*;

  static constexpr std::uintptr_t kTypeMask = 15;

  static Node Of(pugi::xml_node node) { return reinterpret_cast<Node>(node.internal_object()); }
  static pugi::xml_node Handle(Node node) {
    return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(const_cast<NodeRecord*>(node)));
  }
  static bool IsPresent(Node node) { return node; }
  static bool IsPresent(Attribute attribute) { return attribute; }
  static pugi::xml_node_type Type(Node node) {
    return node ? static_cast<pugi::xml_node_type>(node->header & kTypeMask) : pugi::node_null;
  }
  static const char* Name(Node node) { return node && node->name ? node->name : ""; }
  static const char* Value(Node node) { return node && node->value ? node->value : ""; }
  static Node FirstChild(Node node) { return node ? node->firstChild : nullptr; }
  static Node NextSibling(Node node) { return node ? node->nextSibling : nullptr; }
  static Node Parent(Node node) { return node ? node->parent : nullptr; }
  // Asks the processor to start loading the memory a little beyond node's
  // record. The parser allocates its records in document order, so what lies
  // there are the records of the next few siblings and their children; in a
  // document far larger than the caches, a walk along the siblings otherwise
  // waits on main memory for each one in turn. Only a hint, which cannot
  // fault, wherever the address falls.
  static void FetchAhead(Node node) { __builtin_prefetch(reinterpret_cast<const char*>(node) + kFetchAheadBytes); }
  static constexpr int kFetchAheadBytes = 1024;
  static Attribute FirstAttribute(Node node) { return node ? node->firstAttribute : nullptr; }
  static Attribute NextAttribute(Attribute attribute) { return attribute ? attribute->next : nullptr; }
  static const char* Name(Attribute attribute) { return attribute && attribute->name ? attribute->name : ""; }
  static const char* Value(Attribute attribute) { return attribute && attribute->value ? attribute->value : ""; }

  // Parses a sample with every kind of node the reader meets and compares
  // what the records say with what the interface says, node by node. Checked
  // once per process.
  static bool RecordsMatchTheLibrary();
  // Set in the environment (to anything), RecordsMatchTheLibrary answers false.
  static constexpr char kLibraryCallsSwitch[] = "QELCORE_PROPLIST_LIBRARY_CALLS";
};

}  // namespace qelcore::proplist::parsedtree
