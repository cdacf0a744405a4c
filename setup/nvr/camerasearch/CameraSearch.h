#pragma once
// The cameras a recorder finds on its own network: the plain-CGI recorders' searchcam reply
// and the XML recorders' 8194 reply, read into the rows of the camera-search grid.
#include "setup/grids/GridModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup::nvr::camerasearch {

struct CamRow {
    std::string ip, brand, model, port;
};

// nullopt when the grid stays as it was: no reply, a first line that is not exactly "OK",
// no camera line.
std::optional<std::vector<CamRow>> RowsFromCgiReply(std::string_view reply);
// nullopt for no reply or a reply that is no XML document; one row per child of RESPONSE.
std::optional<std::vector<CamRow>> RowsFromXmlReply(std::string_view reply);

grids::GridModel CamSearchModel(const std::vector<CamRow>& rows, int widthTwips);

// The boxes a double-click fills: name (the model), address and port. Nothing for the
// header row or a row beyond the list.
struct CameraPick {
    std::string name, ip, port;
};
std::optional<CameraPick> PickRow(const std::vector<CamRow>& rows, int gridRow);

} // namespace setup::nvr::camerasearch
