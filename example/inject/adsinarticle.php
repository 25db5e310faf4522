<aside class="ad-slot" aria-label="Advertisement"><span class="ad-label">Advertisement</span></aside>
