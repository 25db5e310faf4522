// Ad slots: marks every slot on the page once the document has loaded, so
// that an ad network's loader can fill them.
document.addEventListener("DOMContentLoaded", function () {
  var slots = document.querySelectorAll(".ad-slot");
  for (var i = 0; i < slots.length; i++) {
    slots[i].setAttribute("data-slot", String(i + 1));
  }
});
