#pragma once
// Where the updates fetch their data. The portals' real hosts are set here before a release:
// the values below are placeholders. Tests pass addresses of their own local server.
#include <string>

struct PortalAddresses {
    std::string vascular;   // the vascular-plant portal's host followed by its one folder
    std::string lichen;     // the lichen portal's scheme and host
    std::string bryophyte;  // the bryophyte portal's scheme and host

    std::string vascularTaxonomy() const { return vascular + "/api/v2/taxonomy"; }
    std::string lichenTaxonomy() const { return lichen + "/portal/api/v2/taxonomy"; }
    std::string bryophyteTaxonomy() const { return bryophyte + "/portal/api/v2/taxonomy"; }
    std::string lichenExsiccatae() const { return lichen + ExsiccataPath; }
    std::string bryophyteExsiccatae() const { return bryophyte + ExsiccataPath; }

    static PortalAddresses Online() { return {VascularPortal, LichenPortal, BryophytePortal}; }

    static constexpr const char* VascularPortal = "https://vascular.example.org/vascular";
    static constexpr const char* LichenPortal = "https://lichen.example.org";
    static constexpr const char* BryophytePortal = "https://bryophyte.example.org";
    static constexpr const char* ExsiccataPath = "/portal/api/v2/exsiccata?limit=1000&offset=0";
};
