#pragma once

namespace lumerant {

// The seam where a purchase service would be connected. Nothing is sold in this application: the
// client holds nothing, has no operations and never opens a connection.
struct PurchaseServiceClient
{
};

} // namespace lumerant
