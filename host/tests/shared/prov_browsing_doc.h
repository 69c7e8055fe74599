// A provisioning document the tests push to the phone: a logical proxy
// "Operator" on 127.0.0.1:8080 through a GPRS access point, one browsing
// entry.
#pragma once

namespace prov_docs {

inline constexpr char kBrowsingDoc[] = R"(<?xml version="1.0"?>
<!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" "http://www.wapforum.org/DTD/prov.dtd">
<wap-provisioningdoc version="1.0">
  <characteristic type="PXLOGICAL">
    <parm name="PROXY-ID" value="proxy1"/>
    <parm name="NAME" value="Operator"/>
    <characteristic type="PXPHYSICAL">
      <parm name="PHYSICAL-PROXY-ID" value="pp1"/>
      <parm name="PXADDR" value="127.0.0.1"/>
      <parm name="PXADDRTYPE" value="IPV4"/>
      <parm name="TO-NAPID" value="NAP1"/>
      <characteristic type="PORT">
        <parm name="PORTNBR" value="8080"/>
      </characteristic>
    </characteristic>
  </characteristic>
  <characteristic type="NAPDEF">
    <parm name="NAPID" value="NAP1"/>
    <parm name="NAME" value="Operator GPRS"/>
    <parm name="BEARER" value="GSM-GPRS"/>
    <parm name="NAP-ADDRESS" value="internet"/>
    <parm name="NAP-ADDRTYPE" value="APN"/>
  </characteristic>
</wap-provisioningdoc>
)";

}  // namespace prov_docs
