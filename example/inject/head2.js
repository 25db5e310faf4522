// Reading time: fills every element with the class reading-time from the
// number of words in the article.
document.addEventListener("DOMContentLoaded", function () {
  var article = document.querySelector("article");
  if (!article) return;
  var words = article.textContent.trim().split(/\s+/).length;
  var minutes = Math.max(1, Math.round(words / 220));
  document.querySelectorAll(".reading-time").forEach(function (el) {
    el.textContent = minutes + " min read";
  });
});
