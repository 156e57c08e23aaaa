// Catalogs and attribute tables for the query tests, written as they read.
#ifndef BRACKWEN_TESTS_TEST_CATALOG_H_
#define BRACKWEN_TESTS_TEST_CATALOG_H_

#include <string>
#include <utility>
#include <vector>

#include "datasource/catalog.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// Tables in TableList order, each with its columns in ColumnList order.
inline Catalog MakeCatalog(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& tables) {
  Catalog catalog;
  for (const auto& [table, columns] : tables) {
    catalog.TableList.push_back(table);
    catalog.TableSourceName.push_back(table);
    for (const std::string& column : columns) {
      catalog.ColumnName.push_back(column);
      catalog.ColumnTable.push_back(catalog.TableCount());
    }
  }
  return catalog;
}

// Attributes in order; `target` is the 1-based index of the target attribute.
inline AttributeTable MakeAttributes(const std::vector<std::string>& names, int target) {
  AttributeTable table;
  for (const std::string& name : names) table.Attributes.push_back({.AttributeName = name});
  table.TargetAttribute = target;
  return table;
}

}  // namespace brackwen

#endif  // BRACKWEN_TESTS_TEST_CATALOG_H_
