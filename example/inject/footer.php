<nav class="footer-links" aria-label="Site">
  <a href="index.html">All ideas</a>
  <a href="sitemap.xml">Sitemap</a>
</nav>
<p class="footer-note">Pictures and notes are shared for inspiration. Products are chosen independently; some links may earn us a small commission.</p>
