#pragma once
// The master data of the demo account set: a small office-supplies trading company in
// Hangzhou with its product, supplier, customer and salesman categories, products,
// suppliers, customers, warehouses and salesmen. Plain data; the generator turns it into
// rows and derives the larger master sets of benchmark account sets from it.

#include <cstddef>

namespace demogen {
namespace catalogue {

struct Category {
    const char* code; // parent code + own part
    const char* name;
    int level;
};

struct Product {
    const char* code;
    const char* category;
    const char* name;
    const char* mnemonic; // ZJM, at most 6 characters
    const char* unit;
    const char* spec; // kept in OTHER1
    double price;     // purchase price
    double salePrice;
    double highest; // GKC, -1 = no control
    double lowest;  // DKC, -1 = no control
    int lot;        // usual purchase quantity
};

struct Partner {
    const char* code;
    const char* name;
    const char* phone;
    const char* address;
    const char* category;
};

struct Warehouse {
    const char* code;
    const char* name;
};

struct Salesman {
    const char* code;
    const char* name;
    const char* category;
    const char* phone;
    bool buyer; // handles purchases (otherwise sales)
};

struct Company {
    const char* shortName;
    const char* fullName;
    const char* phone;
    const char* fax;
    const char* address;
    const char* email;
    const char* postcode;
};

extern const Company kCompany;

extern const Category kProductCategories[];
extern const std::size_t kProductCategoryCount;
extern const Category kSupplierCategories[];
extern const std::size_t kSupplierCategoryCount;
extern const Category kCustomerCategories[];
extern const std::size_t kCustomerCategoryCount;
extern const Category kSalesmanCategories[];
extern const std::size_t kSalesmanCategoryCount;

extern const Product kProducts[];
extern const std::size_t kProductCount;
extern const Partner kSuppliers[];
extern const std::size_t kSupplierCount;
extern const Partner kCustomers[];
extern const std::size_t kCustomerCount;
extern const Warehouse kWarehouses[];
extern const std::size_t kWarehouseCount;
extern const Salesman kSalesmen[];
extern const std::size_t kSalesmanCount;

// Word lists from which the larger master sets compose names.
extern const char* const kCities[];
extern const std::size_t kCityCount;
extern const char* const kTradeNames[];
extern const std::size_t kTradeNameCount;
extern const char* const kSupplierKinds[];
extern const std::size_t kSupplierKindCount;
extern const char* const kCustomerKinds[];
extern const std::size_t kCustomerKindCount;
extern const char* const kStreets[];
extern const std::size_t kStreetCount;
extern const char* const kSurnames[];
extern const std::size_t kSurnameCount;
extern const char* const kGivenNames[];
extern const std::size_t kGivenNameCount;

} // namespace catalogue
} // namespace demogen
