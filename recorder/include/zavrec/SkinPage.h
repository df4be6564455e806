#pragma once

namespace zavrec {

// The address of a skin's page on the product's web site. MP3 messages carry it with the skin's
// identifier after it ("{...}"): the component writes it when it tags or converts a message, and
// the recorder client writes it and reads the identifier back out of it.
inline constexpr char kSkinPagePrefix[] = "https://www.tellora.example/showskin.php?skinid=";

} // namespace zavrec
